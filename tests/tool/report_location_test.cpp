// SPDX-License-Identifier: GPL-3.0-or-later
// A report names the tool's own calling line, also when the failure is met deep inside the
// run-time: unit (source file) and line, found here in the tool's sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tool_run.h"

namespace {

using tool_test::Workspace;

// The location of the first line of a tool source that holds the text.
std::string LocationOf(const std::string& file, char unit, const std::string& text) {
  std::ifstream in(std::string(CATCONV_SOURCE_DIR) + "/tool/" + file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.find(text) != std::string::npos) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%c%04X", unit, static_cast<unsigned>(number & 0xFFFF));
      return digits;
    }
  }
  ADD_FAILURE() << text << " not in " << file;
  return "";
}

struct LocationCase {
  const char* what;
  std::string exempt;
  tool_test::Files medium;
  std::string tail;
  char letter;
  std::string file;
  char unit;
  std::string call;  // the text of the calling line
};

void PrintTo(const LocationCase& c, std::ostream* os) {
  *os << c.what;
}

const LocationCase kLocations[] = {
    {"a number out of range in the exemption list",
     "72\r\n",
     {},
     " E",
     'V',
     "exemptions.cpp",
     '3',
     "Include(p.At()"},
    {"the end of the exemption list's READLN",
     "12",
     {},
     " E",
     'F',
     "exemptions.cpp",
     '3',
     "textio::EndStatement(p.At());"},
    {"a list path without a letter",
     "",
     {},
     "",
     'N',
     "conversion.cpp",
     '4',
     "textio::BindName(p.At(), c.ListFile"},
    {"a malformed entry number",
     "",
     {{"DIR", "A.DIR\r\n"}, {"A.DIR", "x \\A\r\n"}},
     " E",
     'R',
     "conversion.cpp",
     '4',
     "int32_t n = textio::ReadInteger(p.At());"},
    {"a missing catalogue",
     "",
     {{"DIR", "A.DIR\r\n"}},
     " E",
     'D',
     "conversion.cpp",
     '4',
     "textio::ResetFile(p.At(), SourceFile"},
    {"a missing list file",
     "",
     {},
     " E",
     'D',
     "conversion.cpp",
     '4',
     "textio::ResetFile(p.At(), c.ListFile"},
};

class ReportLocationTest : public testing::TestWithParam<LocationCase> {};

TEST_P(ReportLocationTest, ShowsTheCallingLine) {
  const LocationCase& c = GetParam();
  Workspace w;
  w.InCurrent({{"malvorin.dat", c.exempt}});
  w.OnMedium(c.medium);
  tool_test::Outcome o = w.Run(c.tail);
  EXPECT_EQ(o.status, 255);
  std::string expected = std::string("\r\nError ") + c.letter + " at address " +
                         LocationOf(c.file, c.unit, c.call) + "\r\n";
  EXPECT_TRUE(o.err.ends_with(expected)) << testing::PrintToString(o.err) << " " << expected;
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportLocationTest, testing::ValuesIn(kLocations));

}  // namespace
