// SPDX-License-Identifier: GPL-3.0-or-later
// Converting the listed catalogues: which are converted, under which names, and each line.
#include <gtest/gtest.h>

#include "tool_run.h"

namespace {

using tool_test::Files;
using tool_test::Workspace;

struct ConversionCase {
  const char* what;
  Files medium;        // drive E
  std::string exempt;  // malvorin.dat
  Files copies;        // everything the current directory holds afterwards
  std::string tail = " E";
  Files current = {};  // further files or directories in the current directory beforehand
};

void PrintTo(const ConversionCase& c, std::ostream* os) {
  *os << c.what;
}

const std::string kLong(100, 'p');

const ConversionCase kConversions[] = {
    {"two catalogues, as listed",
     {{"DIR", "A.DIR\r\nB.dir\r\n"},
      {"A.DIR", "12   \\PICS\\CAT.PCX\r\n"},
      {"b.dir", "1 \\X\r\n2\t\\Y\r\n"}},
     "",
     {{"A.DIR", "12\tE:\\PICS\\CAT.PCX\r\n"}, {"B.DIR", "1\tE:\\X\r\n2\tE:\\Y\r\n"}}},
    {"stop at the first name that is not a catalogue",
     {{"DIR", "A.DIR README.TXT E.DIR"},
      {"A.DIR", "1 \\A\r\n"},
      {"README.TXT", "1 \\R\r\n"},
      {"E.DIR", "1 \\E\r\n"}},
     "",
     {{"A.DIR", "1\tE:\\A\r\n"}}},
    {"a name without the full extension", {{"DIR", "X.DI\r\n"}, {"X.DI", "1 \\X\r\n"}}, "", {}},
    {"a list that starts with a blank", {{"DIR", " A.DIR\r\n"}, {"A.DIR", "1 \\A\r\n"}}, "", {}},
    {"a list that starts with a line end",
     {{"DIR", "\r\nA.DIR\r\n"}, {"A.DIR", "1 \\A\r\n"}},
     "",
     {}},
    {"an empty list", {{"DIR", ""}}, "", {}},
    {"separators of every kind between names",
     {{"DIR", "A.DIR\t\x1a\x01\r\n \x7f.DIR"}, {"A.DIR", "1 \\A\r\n"}, {"\x7f.DIR", "2 \\B\r\n"}},
     "",
     {{"A.DIR", "1\tE:\\A\r\n"}, {"\x7f.DIR", "2\tE:\\B\r\n"}}},
    {"a directory part",
     {{"DIR", "SUB\\A.DIR\r\n"}, {"SUB/A.DIR", "3 \\SUB\\X\r\n"}},
     "",
     {{"SUB/A.DIR", "3\tE:\\SUB\\X\r\n"}},
     " E",
     {{"SUB/.keep", ""}}},
    {"a base name of nine characters",
     {{"DIR", "LONGNAME1.DIR\r\n"}, {"LONGNAME.DIR", "4 \\L\r\n"}},
     "",
     {{"LONGNAME.DIR", "4\tE:\\L\r\n"}}},
    {"a comma ends the normal name",
     {{"DIR", "A,B.DIR\r\n"}, {"A", "5 \\C\r\n"}},
     "",
     {{"A", "5\tE:\\C\r\n"}}},
    {"exempt and negative numbers",
     {{"DIR", "A.DIR\r\n"}, {"A.DIR", "5 \\X.DAT\r\n-5 \\X.DAT\r\n+6 \\Y\r\n0 \\Z\r\n"}},
     "5\r\n",
     {{"A.DIR", "5\t\\X.DAT\r\n-5\tE:\\X.DAT\r\n6\tE:\\Y\r\n0\tE:\\Z\r\n"}}},
    {"an entry text over 80 characters, then more entries",
     {{"DIR", "A.DIR\r\n"}, {"A.DIR", "1 " + kLong + "\r\n2 \\B\r\n"}},
     "",
     {{"A.DIR", "1\tE:" + kLong.substr(0, 80) + "\r\n2\tE:\\B\r\n"}}},
    {"a number alone takes the next line as its text",
     {{"DIR", "A.DIR\r\n"}, {"A.DIR", "1\r\n\r\n  \\PATH WITH BLANKS \r\n2 \\Q\r\n"}},
     "",
     {{"A.DIR", "1\tE:\\PATH WITH BLANKS \r\n2\tE:\\Q\r\n"}}},
    {"CR LF and Ctrl-Z at the end",
     {{"DIR", "A.DIR B.DIR C.DIR\r\n"},
      {"A.DIR", "1 \\A\r\n"},
      {"B.DIR", "2 \\B\r\n\x1a"},
      {"C.DIR", "3 \\C\x1a"}},
     "",
     {{"A.DIR", "1\tE:\\A\r\n"}, {"B.DIR", "2\tE:\\B\r\n"}, {"C.DIR", "3\tE:\\C\r\n"}}},
    {"an empty catalogue",
     {{"DIR", "A.DIR\r\nB.DIR\r\n"}, {"A.DIR", ""}, {"B.DIR", "\x1a"}},
     "",
     {{"A.DIR", ""}, {"B.DIR", ""}}},
    {"a lower-case drive letter",
     {{"DIR", "a.dir\r\n"}, {"A.DIR", "7 \\X\r\n"}},
     "",
     {{"A.DIR", "7\te:\\X\r\n"}},
     " e"},
    {"an existing copy is replaced",
     {{"DIR", "A.DIR\r\n"}, {"A.DIR", "1 \\A\r\n"}},
     "",
     {{"A.DIR", "1\tE:\\A\r\n"}},
     " E",
     {{"A.DIR", std::string(300, 'o')}}},
    {"a long catalogue crosses many buffers",
     {{"DIR", "A.DIR\r\n"},
      {"A.DIR",
       [] {
         std::string s;
         for (int i = 0; i < 300; ++i)
           s += std::to_string(i) + " \\D\\F" + std::to_string(i) + "\r\n";
         return s;
       }()}},
     "",
     {{"A.DIR",
       [] {
         std::string s;
         for (int i = 0; i < 300; ++i)
           s += std::to_string(i) + "\tE:\\D\\F" + std::to_string(i) + "\r\n";
         return s;
       }()}}},
    {"a name of 78 characters fits",
     {{"DIR", std::string(74, 'N') + ".DIR\r\n"}, {"NNNNNNNN.DIR", "1 \\N\r\n"}},
     "",
     {{"NNNNNNNN.DIR", "1\tE:\\N\r\n"}}},
    {"a long name that is no catalogue ends the list",
     {{"DIR", "A.DIR " + std::string(120, 'z') + " B.DIR\r\n"},
      {"A.DIR", "1 \\A\r\n"},
      {"B.DIR", "2 \\B\r\n"}},
     "",
     {{"A.DIR", "1\tE:\\A\r\n"}}},
};

class ConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, CopiesInTheCurrentDirectory) {
  const ConversionCase& c = GetParam();
  Workspace w;
  w.InCurrent({{"malvorin.dat", c.exempt}});
  w.InCurrent(c.current);
  w.OnMedium(c.medium);
  tool_test::Outcome o = w.Run(c.tail);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  Files copies = w.Copies();
  copies.erase("SUB/.keep");
  EXPECT_EQ(copies, c.copies);
}

INSTANTIATE_TEST_SUITE_P(Catalogues, ConversionTest, testing::ValuesIn(kConversions));

}  // namespace
