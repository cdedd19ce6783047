// SPDX-License-Identifier: GPL-3.0-or-later
// The command tail: the first letter is the drive letter, every further letter is reported.
#include <gtest/gtest.h>

#include "tool_run.h"

namespace {

using tool_test::Files;
using tool_test::Workspace;

struct TailCase {
  std::string tail;
  std::string out;     // standard output
  std::string prefix;  // what the catalogue's entry got in front of its path
};

void PrintTo(const TailCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.tail);
}

std::string Ignored(char c) {
  return std::string("Character ignored: ") + c + "\r\n";
}

const TailCase kTails[] = {
    {" E", "", "E:"},
    {"E", "", "E:"},
    {" e f g", Ignored('f') + Ignored('g'), "e:"},
    {" 1 2 E", "", "E:"},
    {" E:", "", "E:"},
    {" E: x", Ignored('x'), "E:"},
    {" \x84 \xE9 E \xFF", "", "E:"},
    {" E\tZ", Ignored('Z'), "E:"},
    {" @[`{E", "", "E:"},
    // Only the 80 characters that are kept are scanned: z at 81 and later are not looked at.
    {" E" + std::string(77, '1') + "y" + "zzz", Ignored('y'), "E:"},
    {" E" + std::string(78, '1') + std::string(46, 'z'), "", "E:"},
};

class CommandTailTest : public testing::TestWithParam<TailCase> {};

TEST_P(CommandTailTest, DriveLetterAndWarnings) {
  const TailCase& c = GetParam();
  Workspace w;
  w.InCurrent({{"malvorin.dat", ""}});
  w.OnMedium({{"DIR", "A.DIR\r\n"}, {"A.DIR", "1 \\X\r\n"}});
  tool_test::Outcome o = w.Run(c.tail);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(w.Copies(), (Files{{"A.DIR", "1\t" + c.prefix + "\\X\r\n"}}));
}

INSTANTIATE_TEST_SUITE_P(Tails, CommandTailTest, testing::ValuesIn(kTails));

// With no letter the list path begins with a blank: binding it is the fatal N, before any
// file is opened.
TEST(CommandTailTest, NoLetterIsAnInvalidListName) {
  for (std::string tail : {"", " ", " 1 2 :", " \x8e"}) {
    Workspace w;
    w.InCurrent({{"malvorin.dat", ""}});
    tool_test::Outcome o = w.Run(tail);
    EXPECT_EQ(o.status, 255) << testing::PrintToString(tail);
    EXPECT_TRUE(o.err.starts_with("\r\n? " + tool_test::ReportStart('N', '4'))) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(w.Copies(), Files{});
  }
}

// The exemption list is loaded before the tail is looked at: its fatal failure comes before
// any warning.
TEST(CommandTailTest, ExemptionFailureComesBeforeTheWarnings) {
  Workspace w;
  w.InCurrent({{"malvorin.dat", "72\r\n"}});
  w.OnMedium({{"DIR", "A.DIR\r\n"}, {"A.DIR", "1 \\X\r\n"}});
  tool_test::Outcome o = w.Run(" E f");
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(o.err.starts_with(tool_test::ReportStart('V', '3'))) << o.err;
  EXPECT_EQ(w.Copies(), Files{});
}

// Each warning is one WRITELN: on a terminal every line is handed to DOS on its own.
TEST(CommandTailTest, EachWarningIsOneLineStatement) {
  Workspace w;
  w.InCurrent({{"malvorin.dat", ""}});
  w.OnMedium({{"DIR", ""}});
  std::filesystem::path trace = w.Current().parent_path() / "trace";
  tool_test::Outcome o =
      w.Run(" e f g", "", [&](dos::MachineConfig& c) { c.tracePath = trace.string(); });
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, Ignored('f') + Ignored('g'));
  std::string t = support::ReadHostFile(trace);
  EXPECT_EQ(tool_test::Count(t, "4000 handle 1, 22 bytes"), 2u) << t;
}

}  // namespace
