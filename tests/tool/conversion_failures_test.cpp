// SPDX-License-Identifier: GPL-3.0-or-later
// Failures while catalogues are converted: the report, and what is on the disc afterwards.
#include <gtest/gtest.h>

#include "tool_run.h"

namespace {

using tool_test::Files;
using tool_test::ReportStart;
using tool_test::Workspace;

std::string DosReport(int code, const std::string& name, const std::string& function,
                      const std::string& file) {
  std::string digits = code < 10 ? " " + std::to_string(code) : std::to_string(code);
  return "\r\n DOS error code: " + digits + name + "\r\n  from function: " + function + "\r\n" +
         file + ReportStart('D', '4');
}

struct FailureCase {
  const char* what;
  Files medium;
  std::string err;  // how the reports begin
  Files copies;     // the current directory afterwards
  std::string tail = " E";
  std::function<void(dos::MachineConfig&)> configure = {};
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.what;
}

const FailureCase kFailures[] = {
    {"the third catalogue fails, the first two are complete",
     {{"DIR", "A.DIR B.DIR C.DIR\r\n"},
      {"A.DIR", "1 \\A\r\n"},
      {"B.DIR", "2 \\B\r\n"},
      {"C.DIR", "3 \\C\r\n4 \\D\r\nbad \\E\r\n5 \\F\r\n"}},
     ReportStart('R', '4'),
     {{"A.DIR", "1\tE:\\A\r\n"}, {"B.DIR", "2\tE:\\B\r\n"}, {"C.DIR", "3\tE:\\C\r\n4\tE:\\D\r\n"}}},
    {"a last line without line end",
     {{"DIR", "A.DIR\r\n"}, {"A.DIR", "1 \\A\r\n2 \\B"}},
     "\r\nEnd-of-file" + ReportStart('F', '4'),
     {{"A.DIR", "1\tE:\\A\r\n"}}},
    {"a number with no text at the end",
     {{"DIR", "A.DIR\r\n"}, {"A.DIR", "1 \\A\r\n2\r\n"}},
     "\r\nEnd-of-fileE:A.DIR" + ReportStart('F', '4'),
     {{"A.DIR", "1\tE:\\A\r\n"}}},
    {"an empty line after the last entry",
     {{"DIR", "A.DIR\r\n"}, {"A.DIR", "1 \\A\r\n\r\n"}},
     "\r\nEnd-of-fileE:A.DIR" + ReportStart('F', '4'),
     {{"A.DIR", "1\tE:\\A\r\n"}}},
    {"an empty line and Ctrl-Z after the last entry",
     {{"DIR", "A.DIR\r\n"}, {"A.DIR", "1 \\A\r\n\r\n\x1a"}},
     ReportStart('R', '4'),
     {{"A.DIR", "1\tE:\\A\r\n"}}},
    {"a catalogue name that is no valid name",
     {{"DIR", "A.DIR\r\nA*B.DIR\r\n"}, {"A.DIR", "1 \\A\r\n"}},
     "\r\n? E:A" + ReportStart('N', '4'),
     {{"A.DIR", "1\tE:\\A\r\n"}}},
    {"a name that is only the extension, a directory reference",
     {{"DIR", ".DIR\r\n"}},
     "\r\n? E:." + ReportStart('N', '4'),
     {}},
    {"a catalogue name longer than the strings hold",
     {{"DIR", "A.DIR\r\n" + std::string(75, 'n') + ".DIR\r\n"}, {"A.DIR", "1 \\A\r\n"}},
     "\r\n? " + std::string(75, 'n') + ".DI" + ReportStart('N', '4'),
     {{"A.DIR", "1\tE:\\A\r\n"}}},
    {"a missing catalogue",
     {{"DIR", "A.DIR M.DIR B.DIR\r\n"}, {"A.DIR", "1 \\A\r\n"}, {"B.DIR", "2 \\B\r\n"}},
     DosReport(2, " File not found", "3D Open", "E:M.DIR"),
     {{"A.DIR", "1\tE:\\A\r\n"}}},
    {"no list file", {}, DosReport(2, " File not found", "3D Open", "E:DIR"), {}},
    {"a letter of no drive", {}, DosReport(3, " Path not found", "3D Open", "Q:DIR"), {}, " Q"},
    {"a current directory that takes no file",
     {{"DIR", "A.DIR\r\n"}, {"A.DIR", "1 \\A\r\n"}},
     DosReport(5, " Access denied", "3C Create", "A.DIR"),
     {},
     " E",
     [](dos::MachineConfig& c) { c.readOnly['C'] = true; }},
};

class ConversionFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ConversionFailureTest, ReportAndWhatWasWritten) {
  const FailureCase& c = GetParam();
  Workspace w;
  w.InCurrent({{"malvorin.dat", ""}});
  w.OnMedium(c.medium);
  tool_test::Outcome o = w.Run(c.tail, std::nullopt, c.configure);
  EXPECT_EQ(o.status, 255);
  EXPECT_TRUE(o.err.starts_with(c.err)) << testing::PrintToString(o.err);
  EXPECT_EQ(tool_test::Count(o.err, "Error"), 1u) << o.err;
  EXPECT_EQ(w.Copies(), c.copies);
}

INSTANTIATE_TEST_SUITE_P(Catalogues, ConversionFailureTest, testing::ValuesIn(kFailures));

// Going on past a missing catalogue creates its copy, empty, and the first look at the
// source is I/O error 4; the catalogues before it are complete.
TEST(ConversionContinueTest, MissingCatalogueContinued) {
  Workspace w;
  w.InCurrent({{"malvorin.dat", ""}});
  w.OnMedium({{"DIR", "A.DIR M.DIR B.DIR\r\n"}, {"A.DIR", "1 \\A\r\n"}, {"B.DIR", "2 \\B\r\n"}});
  tool_test::Outcome o = w.Run(" E", "Y");
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(tool_test::MaskLocations(o.err),
            "\r\n DOS error code:  2 File not found\r\n  from function: 3D Open\r\nE:M.DIR"
            "\r\nError D at address 4____\r\nContinue ? (Y/N) \r\n"
            "\r\nNo reset/rewriteE:M.DIR\r\nError F at address 4____\r\n")
      << testing::PrintToString(o.err);
  EXPECT_EQ(o.out, "Y");
  EXPECT_EQ(w.Copies(), (Files{{"A.DIR", "1\tE:\\A\r\n"}, {"M.DIR", ""}}));
}

// Going on past a list file that cannot be opened: the first look at it is I/O error 4.
TEST(ConversionContinueTest, MissingListFileContinued) {
  Workspace w;
  w.InCurrent({{"malvorin.dat", ""}});
  tool_test::Outcome o = w.Run(" E", "Y");
  EXPECT_EQ(o.status, 255);
  EXPECT_TRUE(o.err.starts_with(DosReport(2, " File not found", "3D Open", "E:DIR"))) << o.err;
  EXPECT_NE(o.err.find("Continue ? (Y/N) \r\n\r\nNo reset/rewriteE:DIR" + ReportStart('F', '4')),
            std::string::npos)
      << testing::PrintToString(o.err);
  EXPECT_EQ(w.Copies(), Files{});
}

// After Y to R the same catalogue goes on to the end-of-file error.
TEST(ConversionContinueTest, EmptyLineAndCtrlZContinued) {
  Workspace w;
  w.InCurrent({{"malvorin.dat", ""}});
  w.OnMedium({{"DIR", "A.DIR\r\n"}, {"A.DIR", "1 \\A\r\n\r\n\x1a"}});
  tool_test::Outcome o = w.Run(" E", "Y");
  EXPECT_EQ(o.status, 255);
  EXPECT_TRUE(o.err.starts_with(ReportStart('R', '4'))) << o.err;
  EXPECT_NE(o.err.find("Continue ? (Y/N) \r\n\r\nEnd-of-fileE:A.DIR" + ReportStart('F', '4')),
            std::string::npos)
      << testing::PrintToString(o.err);
  EXPECT_EQ(w.Copies(), (Files{{"A.DIR", "1\tE:\\A\r\n"}}));
}

// With the medium in the current directory, creating the first copy would empty the catalogue
// being read: the layer refuses the create, and the catalogue keeps every byte.
TEST(ConversionContinueTest, MediumInTheCurrentDirectoryIsUntouched) {
  Workspace w;
  const std::string catalogue = "1 \\A\r\n2 \\B\r\n";
  w.InCurrent({{"malvorin.dat", ""}, {"DIR", "A.DIR\r\n"}, {"A.DIR", catalogue}});
  tool_test::Outcome o = w.Run(
      " E", std::nullopt, [&](dos::MachineConfig& c) { c.drives['E'] = w.Current().string(); });
  EXPECT_EQ(o.status, 255);
  EXPECT_TRUE(o.err.starts_with(DosReport(5, " Access denied", "3C Create", "A.DIR"))) << o.err;
  EXPECT_EQ(w.Copies(), (Files{{"DIR", "A.DIR\r\n"}, {"A.DIR", catalogue}}));
}

}  // namespace
