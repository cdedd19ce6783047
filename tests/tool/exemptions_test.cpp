// SPDX-License-Identifier: GPL-3.0-or-later
// The exemption list: which numbers malvorin.dat exempts, and what its problems do to a run.
#include <gtest/gtest.h>

#include <set>

#include "tool_run.h"

namespace {

using tool_test::Files;
using tool_test::ReportStart;
using tool_test::Workspace;

// A catalogue with the entries 0 to 75, and its copy when the numbers in exempt keep their
// paths: the copy shows which numbers the set holds.
std::string Catalogue() {
  std::string s;
  for (int n = 0; n <= 75; ++n) s += std::to_string(n) + " \\F" + std::to_string(n) + "\r\n";
  return s;
}

std::string Converted(const std::set<int>& exempt) {
  std::string s;
  for (int n = 0; n <= 75; ++n) {
    s += std::to_string(n) + "\t" + (exempt.count(n) ? "" : "E:") + "\\F" + std::to_string(n) +
         "\r\n";
  }
  return s;
}

void Prepare(const Workspace& w, const std::string& exempt) {
  w.InCurrent({{"malvorin.dat", exempt}});
  w.OnMedium({{"DIR", "A.DIR\r\n"}, {"A.DIR", Catalogue()}});
}

struct ExemptCase {
  std::string file;  // malvorin.dat
  std::set<int> members;
};

void PrintTo(const ExemptCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.file);
}

const ExemptCase kExempts[] = {
    {"3\r\n0\r\n71\r\n", {0, 3, 71}},
    {"5\r\n", {5}},
    {"  12 and any comment text\r\n", {12}},
    {"entry 40\r\n", {40}},
    {"7 8 9\r\n", {7}},
    {"1 2 3\r\n", {1}},
    {"-3\r\n", {3}},
    {"007\r\n", {7}},
    {"a line of letters only\r\n", {}},
    {"", {}},
    {"\x1a", {}},
    {"5\r\n5\r\n", {5}},
    {"12\x1a", {12}},
    {"3\r\n\r\n\r\nno digit here\r\n\t4\r\n", {3, 4}},
    {"a1b2\r\nc3\r\n", {1, 3}},
    {"0071x5\r\n", {71}},
    {"2\r\n\x1a"
     "4\r\n",
     {2}},
    {"6\n9\r70\r\n", {6, 9, 70}},
};

class ExemptSetTest : public testing::TestWithParam<ExemptCase> {};

TEST_P(ExemptSetTest, MembersKeepTheirPaths) {
  const ExemptCase& c = GetParam();
  Workspace w;
  Prepare(w, c.file);
  tool_test::Outcome o = w.Run(" E");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(w.Copies(), (Files{{"A.DIR", Converted(c.members)}}));
}

INSTANTIATE_TEST_SUITE_P(Exemptions, ExemptSetTest, testing::ValuesIn(kExempts));

// A number outside 0..71 is left out after Y, and loading goes on with the next one.
TEST(ExemptRangeTest, OutOfRangeIsLeftOutAfterYes) {
  for (std::string number : {"72", "65536"}) {
    Workspace w;
    Prepare(w, number + "\r\n5\r\n");
    tool_test::Outcome o = w.Run(" E", "Y");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.err.starts_with(ReportStart('V', '3'))) << o.err;
    EXPECT_TRUE(o.err.ends_with("\r\nContinue ? (Y/N) \r\n")) << o.err;
    EXPECT_EQ(tool_test::Count(o.err, "Error"), 1u);
    EXPECT_EQ(w.Copies(), (Files{{"A.DIR", Converted({5})}}));
  }
}

TEST(ExemptRangeTest, OutOfRangeEndsTheRunAfterNo) {
  Workspace w;
  Prepare(w, "72\r\n");
  tool_test::Outcome o = w.Run(" E", "N");
  EXPECT_EQ(o.status, 255);
  EXPECT_TRUE(o.err.ends_with("Continue ? (Y/N) ")) << o.err;
  EXPECT_EQ(w.Copies(), Files{});
}

struct FailureCase {
  const char* what;
  std::optional<std::string> file;  // malvorin.dat, or none
  std::string err;                  // the start of the reports
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.what;
}

const FailureCase kFailures[] = {
    {"a number outside the set without a question", "72\r\n", ReportStart('V', '3')},
    {"a last number without line end", "12", "\r\nEnd-of-file" + ReportStart('F', '3')},
    {"a number too large", "99999999999\r\n", ReportStart('R', '3')},
    {"no malvorin.dat", std::nullopt,
     "\r\n DOS error code:  2 File not found\r\n  from function: 3D Open\r\nMALVORIN.DAT" +
         ReportStart('D', '3')},
};

class ExemptFailureTest : public testing::TestWithParam<FailureCase> {};

// The run ends before the command tail is looked at: no warning and no copy.
TEST_P(ExemptFailureTest, RunEndsBeforeTheConversion) {
  const FailureCase& c = GetParam();
  Workspace w;
  w.OnMedium({{"DIR", "A.DIR\r\n"}, {"A.DIR", Catalogue()}});
  if (c.file) w.InCurrent({{"malvorin.dat", *c.file}});
  tool_test::Outcome o = w.Run(" E x");
  EXPECT_EQ(o.status, 255);
  EXPECT_TRUE(o.err.starts_with(c.err)) << o.err;
  EXPECT_EQ(tool_test::Count(o.err, "Error"), 1u) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(w.Copies(), Files{});
}

INSTANTIATE_TEST_SUITE_P(Exemptions, ExemptFailureTest, testing::ValuesIn(kFailures));

// Going on past the refused open leaves the file closed: the first look at it is I/O error 4.
TEST(ExemptFailureTest, MissingFileContinuedIsNotOpen) {
  Workspace w;
  w.OnMedium({{"DIR", "A.DIR\r\n"}, {"A.DIR", Catalogue()}});
  tool_test::Outcome o = w.Run(" E", "Y");
  EXPECT_EQ(o.status, 255);
  EXPECT_NE(o.err.find("MALVORIN.DAT" + ReportStart('D', '3')), std::string::npos) << o.err;
  EXPECT_NE(
      o.err.find("Continue ? (Y/N) \r\n\r\nNo reset/rewriteMALVORIN.DAT" + ReportStart('F', '3')),
      std::string::npos)
      << o.err;
  EXPECT_EQ(w.Copies(), Files{});
}

}  // namespace
