// SPDX-License-Identifier: GPL-3.0-or-later
// The line a hint names: where the program stopped in malvorin.dat or a catalogue, read from the
// bytes it read as the program reads them.
#include "app/stopping_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StoppingLine, TheExemptNumberEachReportIsAbout) {
  struct Case {
    std::string bytes;
    size_t nth;   // the report, from 0
    size_t line;  // 0: none
  };
  for (const Case& c : {
           Case{"3\r\n72 the boat\r\n", 0, 2},
           Case{"72\r\n5\r\n80\r\n", 1, 3},
           Case{"99999999999\r\n80\r\n", 0, 1},  // too large: R, then V for its first digits
           Case{"99999999999\r\n80\r\n", 1, 1},
           Case{"99999999999\r\n80\r\n", 2, 2},
           Case{"2147483647\r\n", 0, 1},  // the largest number is read, and is out of range
           Case{"2147483647\r\n80\r\n", 1, 2},
           Case{"a\rb72\n", 0, 2},
           Case{"-80\r\n", 0, 1},
           Case{"0000000072\r\n", 0, 1},
           Case{"00000000000000000005\r\n", 0, 0},
           Case{"7 80\r\n", 0, 0},
           Case{"72\x1a"
                "80\r\n",
                1, 0},
       }) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " " + std::to_string(c.nth));
    const std::optional<app::FileLine> line = app::ExemptionLineOfReport(c.bytes, c.nth);
    EXPECT_EQ(line ? line->number : 0, c.line);
  }
}

// Each R about a catalogue, also after the user went on past those before it: a character that
// is no digit is passed, and the number read from what follows; a number too large ends where it
// became so, and the rest of its line is the entry's text.
TEST(StoppingLine, TheEntryEachReportAboutACatalogueIsAbout) {
  const std::string longText(100, 'x');
  struct Case {
    std::string bytes;
    size_t nth;
    size_t line;  // 0: none
    std::string text = "";
  };
  for (const Case& c : {
           Case{"1  \\A\r\nx2 \\B\r\n", 0, 2, "x2 \\B"},
           Case{"1\r\n\\A\r\nx\r\n", 0, 3, "x"},  // an entry's text may be on the next line
           Case{"\r\n\r\n  +x\r\n", 0, 3, "  +x"},
           Case{"1 \\A\r\n99999999999 \\B\r\n", 0, 2, "99999999999 \\B"},
           Case{"1 \\A\r\n2147483647 \\B\r\n", 0, 0},
           Case{"1 \\A\r\n-2 \\B\r\n", 0, 0},
           Case{"1 \\" + longText + "\r\nx\r\n", 0, 2, "x"},
           Case{"1 \\A\rx\n", 0, 2, "x"},
           Case{"x1 \\A\r\ny2 \\B\r\n", 1, 2, "y2 \\B"},
           Case{"xy \\A\r\nz\r\n", 1, 2, "z"},  // y became the text of an entry 0
           Case{"99999999999 \\B\r\nz\r\n", 1, 2, "z"},
           Case{"1 \\A\r\n\r\n\x1a", 0, 3, "\x1a"},  // a Ctrl-Z after an empty line
           Case{"1 \\A\r\n\x1ax\r\n", 0, 0},
       }) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " " + std::to_string(c.nth));
    const std::optional<app::FileLine> line = app::CatalogueLineOfReport(c.bytes, c.nth);
    EXPECT_EQ(line ? line->number : 0, c.line);
    if (line) {
      EXPECT_EQ(line->text, c.text);
    }
  }
}

TEST(StoppingLine, HowAFileEnds) {
  struct Case {
    std::string bytes;
    size_t last;
    bool withinLine;
    bool onlyANumber;
  };
  for (const Case& c : {
           Case{"1 \\A\r\n2 \\B", 2, true, false},
           Case{"7", 1, true, true},
           Case{"12\x1a", 1, false, true},
           Case{"1 \\A\r\n2\r\n", 2, false, true},
           Case{"1 \\A\r\n2  \r\n", 2, false, true},
           Case{"1 \\A\r\n\r\n", 1, false, false},
           Case{"1 \\A\r\n  \r\n\x1a", 1, false, false},
       }) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const app::FileEnd end = app::EndOfFile(c.bytes);
    EXPECT_EQ(end.last.number, c.last);
    EXPECT_EQ(end.withinLine, c.withinLine);
    EXPECT_EQ(end.onlyANumber, c.onlyANumber);
  }
}

}  // namespace
