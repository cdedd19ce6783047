// SPDX-License-Identifier: GPL-3.0-or-later
// Read and write statements: string and character items, line ends, nesting and the errors.
#include <gtest/gtest.h>

#include <functional>

#include "statements_run_test.h"
#include "textio/statements.h"
#include "textio/text_file.h"

namespace {

using textio_test::Count;
using textio_test::Mode;
using textio_test::OpenText;
using textio_test::Scratch;
using textio_test::Str;

std::string Line(const std::string& text) {
  return text + "\r\n";
}

TEST(ReadStringTest, LongLineIsCutAndTheReadLineSkipsTheRest) {
  Scratch s;
  std::string first(80, 'a');
  s.Write("IN.TXT", Line(first + std::string(20, 'b')) + Line("Next"));
  std::string read;
  uint8_t next = 0;
  textio_test::Outcome o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    textio::FileVar f = OpenText(p, frame, 0, "in.txt", Mode::kRead);
    rt::PString<80> text;
    textio::BeginReadLine(p);
    textio::SelectFile(p, f);
    textio::ReadString(p, text.Data(), 80);
    textio::EndStatement(p);
    read = text.View();
    textio::BeginRead(p);
    textio::SelectFile(p, f);
    next = textio::PeekCurrent(p);
    textio::EndStatement(p);
  });
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read, first);
  EXPECT_EQ(next, 'N');
}

// The line end stays the look-ahead for every ReadString; only the end of a READLN takes it.
TEST(ReadStringTest, LineEndIsLeftForTheReadLine) {
  Scratch s;
  s.Write("IN.TXT", Line("") + Line("abcdef"));
  std::vector<std::string> reads;
  textio_test::Outcome o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    textio::FileVar f = OpenText(p, frame, 0, "in.txt", Mode::kRead);
    auto read = [&](uint8_t n) {
      rt::PString<80> text;
      text.SetLength(99);  // the result's length must be set in any case
      textio::ReadString(p, text.Data(), n);
      reads.emplace_back(text.View());
    };
    textio::BeginReadLine(p);
    textio::SelectFile(p, f);
    read(80);
    read(80);
    textio::EndStatement(p);
    textio::BeginReadLine(p);
    textio::SelectFile(p, f);
    read(4);
    read(4);
    read(4);
    textio::EndStatement(p);
  });
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(reads, (std::vector<std::string>{"", "", "abcd", "ef", ""}));
}

TEST(ReadStringTest, LastLineWithoutLineEndFailsAtTheEndOfTheReadLine) {
  Scratch s;
  s.Write("IN.TXT", "abc");
  std::string read;
  bool ended = false;
  textio_test::Outcome o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    textio::FileVar f = OpenText(p, frame, 0, "in.txt", Mode::kRead);
    rt::PString<80> text;
    textio::BeginReadLine(p);
    textio::SelectFile(p, f);
    textio::ReadString(p, text.Data(), 80);
    read = text.View();
    textio::EndStatement(p);
    ended = true;
  });
  EXPECT_EQ(read, "abc");
  EXPECT_FALSE(ended);
  EXPECT_EQ(o.status, 255);
  EXPECT_NE(o.err.find("\r\nEnd-of-file\r\nError F at address "), std::string::npos) << o.err;
}

struct WriteCase {
  const char* what;
  std::function<void(rt::Program&)> items;
  std::string file;  // the file after closing
  int widthReports;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.what;
}

const rt::PString<3> kAb = Str<3>("ab"), kAbc = Str<3>("abc"), kEmpty = Str<3>("");

const WriteCase kWrites[] = {
    {"string ab width 0", [](rt::Program& p) { textio::WriteString(p, kAb.Data(), 0); }, Line("ab"),
     0},
    {"string ab width 5", [](rt::Program& p) { textio::WriteString(p, kAb.Data(), 5); },
     Line("   ab"), 0},
    {"string abc width 1", [](rt::Program& p) { textio::WriteString(p, kAbc.Data(), 1); },
     Line("a"), 0},
    {"string abc width 3", [](rt::Program& p) { textio::WriteString(p, kAbc.Data(), 3); },
     Line("abc"), 0},
    // Nothing is written, yet the line counts as begun: closing ends it.
    {"empty string", [](rt::Program& p) { textio::WriteString(p, kEmpty.Data(), 0); }, Line(""), 0},
    {"empty string width 2", [](rt::Program& p) { textio::WriteString(p, kEmpty.Data(), 2); },
     Line("  "), 0},
    {"char x width 3", [](rt::Program& p) { textio::WriteChar(p, 'x', 3); }, Line("  x"), 0},
    {"char x width 0", [](rt::Program& p) { textio::WriteChar(p, 'x', 0); }, Line("x"), 1},
    {"char TAB", [](rt::Program& p) { textio::WriteChar(p, 9, 1); }, Line("\t"), 0},
    {"padded", [](rt::Program& p) { textio::WritePadded(p, kAb.Data(), 4); }, Line("  ab"), 0},
    {"several",
     [](rt::Program& p) {
       textio::WriteChar(p, '1', 1);
       textio::WriteString(p, kAbc.Data(), 0);
       textio::WriteChar(p, 'z', 2);
     },
     Line("1abc z"), 0},
};

class WriteItemsTest : public testing::TestWithParam<WriteCase> {};

// One WRITE statement; the unfinished line gets its CR LF when the file is closed.
TEST_P(WriteItemsTest, FieldsInTheFile) {
  const WriteCase& c = GetParam();
  Scratch s;
  textio_test::Outcome o = textio_test::RunAnswering(
      s,
      [&](rt::Program& p) {
        rt::Frame frame(p, 4);
        textio::FileVar f = OpenText(p, frame, 0, "out.txt", Mode::kWrite);
        textio::BeginWrite(p);
        textio::SelectFile(p, f);
        c.items(p);
        textio::EndStatement(p);
        textio::CloseScopeFiles(p, frame);
      },
      "Y");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Count(o.err, "Error W"), static_cast<size_t>(c.widthReports)) << o.err;
  EXPECT_EQ(s.Read("OUT.TXT"), c.file);
}

INSTANTIATE_TEST_SUITE_P(Statements, WriteItemsTest, testing::ValuesIn(kWrites));

// The DOS writes (function 40h) a run made, from the trace.
std::vector<std::string> Writes(const textio_test::Outcome& o) {
  return system_test::TraceLines(o.trace, "4000");
}

TEST(WriteLineTest, LineEndIsWrittenOnceAndDiskOutputWaitsForAFullBuffer) {
  Scratch s;
  textio_test::Outcome o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    textio::FileVar f = OpenText(p, frame, 0, "out.txt", Mode::kWrite);
    auto line = Str<80>(std::string(40, 'x'));
    for (int i = 0; i < 4; ++i) {
      textio::BeginWriteLine(p);
      textio::SelectFile(p, f);
      textio::WriteString(p, line.Data(), 0);
      textio::EndStatement(p);
    }
    textio::CloseScopeFiles(p, frame);
  });
  EXPECT_EQ(o.status, 0) << o.err;
  // 42 bytes a line: the third line fills the 128-byte buffer; the rest goes at closing.
  std::vector<std::string> w = Writes(o);
  ASSERT_EQ(w.size(), 2u) << o.trace;
  EXPECT_NE(w[0].find("handle 5, 128 bytes"), std::string::npos) << w[0];
  EXPECT_NE(w[1].find("handle 5, 40 bytes"), std::string::npos) << w[1];
  std::string expected;
  for (int i = 0; i < 4; ++i) expected += Line(std::string(40, 'x'));
  EXPECT_EQ(s.Read("OUT.TXT"), expected);
}

TEST(WriteLineTest, StandardOutputToADiskFileWaitsForTheEnd) {
  Scratch s;
  textio_test::Outcome o = s.Run([&](rt::Program& p) {
    auto text = Str<80>("hello");
    for (int i = 0; i < 2; ++i) {
      textio::BeginWriteLine(p);
      textio::WriteString(p, text.Data(), 0);
      textio::EndStatement(p);
    }
  });
  EXPECT_EQ(o.status, 0) << o.err;
  std::vector<std::string> w = Writes(o);
  ASSERT_EQ(w.size(), 1u) << o.trace;
  EXPECT_NE(w[0].find("handle 1, 14 bytes"), std::string::npos) << w[0];
  EXPECT_EQ(o.out, Line("hello") + Line("hello"));
}

// A device gets each statement's output when the statement ends, WRITE and WRITELN alike.
TEST(WriteLineTest, StandardOutputToADeviceIsFlushedByEveryStatement) {
  system_test::Pty terminal;
  Scratch s;
  std::vector<std::string> seen;
  system_test::Options options;
  options.terminal = &terminal;
  textio_test::Outcome o = s.Run(
      [&](rt::Program& p) {
        auto text = Str<80>("ab");
        textio::BeginWrite(p);
        textio::WriteString(p, text.Data(), 0);
        textio::WriteChar(p, 'c', 1);
        textio::EndStatement(p);
        seen.push_back(terminal.Screen());
        textio::BeginWriteLine(p);
        textio::WriteChar(p, 'd', 1);
        textio::EndStatement(p);
        seen.push_back(terminal.Screen());
      },
      options);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(seen, (std::vector<std::string>{"abc", "d\r\n"}));
  EXPECT_EQ(Writes(o).size(), 2u) << o.trace;
}

TEST(NestingTest, FourStatementsNestAndAFifthIsTooDeep) {
  Scratch s;
  int begun = 0;
  textio_test::Outcome o = s.Run([&](rt::Program& p) {
    textio::BeginWrite(p);
    textio::BeginReadLine(p);
    textio::BeginWriteLine(p);
    textio::BeginRead(p);
    begun = 4;
    // Ending the innermost makes room for one more.
    textio::EndStatement(p);
    textio::BeginWrite(p);
    begun = 5;
    textio::BeginWrite(p);
    begun = 6;
  });
  EXPECT_EQ(begun, 5);
  EXPECT_EQ(o.status, 255);
  EXPECT_TRUE(o.err.starts_with("\r\nRead/write nesting too deep\r\nError F ")) << o.err;
  EXPECT_EQ(Count(o.err, "Error F"), 1u);
}

struct MisuseCase {
  const char* what;
  Mode mode;  // how IN.TXT is opened
  std::function<void(rt::Program&)> begin;
  std::function<void(rt::Program&)> item;  // after SelectFile; none: end the statement
  std::string message;                     // the report's message text
};

void PrintTo(const MisuseCase& c, std::ostream* os) {
  *os << c.what;
}

const rt::PString<3> kX = Str<3>("x");

const MisuseCase kMisuses[] = {
    {"ReadString on a file open for writing", Mode::kWrite, textio::BeginRead,
     [](rt::Program& p) {
       rt::PString<80> t;
       textio::ReadString(p, t.Data(), 80);
     },
     "No resetIN.TXT"},
    {"AdvanceCurrent on a file open for writing", Mode::kWrite, textio::BeginRead,
     textio::AdvanceCurrent, "No resetIN.TXT"},
    {"end of READLN on a file open for writing", Mode::kWrite, textio::BeginReadLine, nullptr,
     "No reset"},
    {"WriteChar on a file open for reading", Mode::kRead, textio::BeginWrite,
     [](rt::Program& p) { textio::WriteChar(p, 'x', 1); }, "No rewriteIN.TXT"},
    {"WriteString on a file open for reading", Mode::kRead, textio::BeginWrite,
     [](rt::Program& p) { textio::WriteString(p, kX.Data(), 0); }, "No rewriteIN.TXT"},
    {"WritePadded on a file open for reading", Mode::kRead, textio::BeginWrite,
     [](rt::Program& p) { textio::WritePadded(p, kX.Data(), 1); }, "No rewriteIN.TXT"},
    {"end of WRITELN on a file open for reading", Mode::kRead, textio::BeginWriteLine, nullptr,
     "No rewrite"},
};

class MisuseTest : public testing::TestWithParam<MisuseCase> {};

TEST_P(MisuseTest, FatalReportWithOrWithoutTheName) {
  const MisuseCase& c = GetParam();
  Scratch s;
  s.Write("IN.TXT", Line("1"));
  bool returned = false;
  textio_test::Outcome o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    textio::FileVar f = OpenText(p, frame, 0, "in.txt", c.mode);
    c.begin(p);
    textio::SelectFile(p, f);
    if (c.item) {
      c.item(p);
    } else {
      textio::EndStatement(p);
    }
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(o.status, 255);
  EXPECT_TRUE(o.err.starts_with("\r\n" + c.message + "\r\nError F ")) << o.err;
}

INSTANTIATE_TEST_SUITE_P(Statements, MisuseTest, testing::ValuesIn(kMisuses));

TEST(SelectFileTest, VariableWithoutBlockIsNotReady) {
  Scratch s;
  bool returned = false;
  textio_test::Outcome o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    textio::BeginRead(p);
    textio::SelectFile(p, textio::FileVar{frame.Local(0)});
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(o.status, 255);
  EXPECT_TRUE(o.err.starts_with("\r\nFile variable not ready\r\nError F ")) << o.err;
}

}  // namespace
