// SPDX-License-Identifier: GPL-3.0-or-later
// Reading text and record files: the line-end translation, Ctrl-Z, lazy fetching, rewinding.
#include <gtest/gtest.h>

#include <string>

#include "support/system_run.h"
#include "textio/files.h"

namespace {

using system_test::BlockAt;
using system_test::Scratch;
using system_test::TraceLines;
using textio::FileVar;

// Reads a text file to its end: a character, "/" for a line end, "$" at the end of the file.
std::string Tokens(rt::Program& p, FileVar f) {
  std::string s;
  for (int guard = 0; guard < 4096; ++guard) {
    if (textio::AtEnd(p, f)) return s + '$';
    uint8_t c = textio::Peek(p, f);
    s += BlockAt(p, f).Has(textio::kAtLineEnd) ? '/' : static_cast<char>(c);
    textio::Advance(p, f);
  }
  return s + "...";
}

// Runs body on IN.TXT of the scratch drive, bound and opened for reading as a text file, in a
// frame of its own.
template <typename Body>
auto ReadInput(Scratch& s, Body body) {
  return s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    FileVar f{frame.Local(0)};
    system_test::Bind(p, f, "IN.TXT");
    textio::ResetFile(p, f, 0);
    body(p, f, frame);
  });
}

std::string ReadText(const std::string& bytes) {
  Scratch s;
  s.Write("IN.TXT", bytes);
  std::string tokens;
  auto o =
      ReadInput(s, [&](rt::Program& p, FileVar f, const rt::Frame&) { tokens = Tokens(p, f); });
  EXPECT_EQ(o.status, 0) << o.err;
  return tokens;
}

TEST(FilesRead, EveryKindOfLineEndReadsAsTheLineEndsItMakes) {
  struct Case {
    std::string bytes;
    std::string tokens;
  };
  const Case cases[] = {
      {"a\r\nb", "a/b$"},
      {"a\rb", "a/b$"},
      {"a\nb", "a/b$"},
      {"a\r\n\nb", "a/b$"},
      {"a\r\n\n\n\nb", "a/b$"},
      {"a\r\rb", "a//b$"},
      {"a\n\nb", "a//b$"},
      {"a\n\rb", "a//b$"},
      {"a\r\n\r\nb", "a//b$"},
      {"a\n\r\nb", "a//b$"},
      {"a\x1a"
       "b",
       "a/$"},
      {"a\r\n\x1a"
       "b",
       "a/$"},
      // The start of a file is a line end made by neither CR nor LF.
      {"\nb", "/b$"},
      {"\r\nb", "/b$"},
      {"\x1a"
       "b",
       "$"},
      {"", "$"},
      {"a\r\nb\r\n", "a/b/$"},
      // Control bytes other than CR, LF and Ctrl-Z pass unchanged; a blank is no line end.
      {std::string("a\t\0 b", 5), std::string("a\t\0 b$", 6)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadText(c.bytes), c.tokens) << "bytes: " << testing::PrintToString(c.bytes);
  }
}

TEST(FilesRead, AtTheEndTheLookAheadIsALineEndAndTheCtrlZOnlyAfterOne) {
  struct Case {
    std::string bytes;
    uint8_t last;
  };
  // Looking again at the end reads nothing more: the b after a Ctrl-Z stays unread.
  const Case cases[] = {{"a\r\n", ' '},
                        {"a", ' '},
                        {"a\x1a", ' '},
                        {"a\x1a"
                         "b",
                         ' '},
                        {"a\r\n\x1a", 0x1A},
                        {"a\r\n\x1a"
                         "b",
                         0x1A}};
  for (const Case& c : cases) {
    Scratch s;
    s.Write("IN.TXT", c.bytes);
    int peeked = -1;
    bool lineEnd = false;
    auto o = ReadInput(s, [&](rt::Program& p, FileVar f, const rt::Frame&) {
      while (!textio::AtEnd(p, f)) textio::Advance(p, f);
      textio::AtEnd(p, f);
      peeked = textio::Peek(p, f);
      lineEnd = BlockAt(p, f).Has(textio::kAtLineEnd);
    });
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(peeked, c.last) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(lineEnd) << testing::PrintToString(c.bytes);
  }
}

TEST(FilesRead, NothingAfterACtrlZIsEverRead) {
  // The Ctrl-Z is the last byte of the first buffer: the second buffer is never asked for.
  Scratch s;
  s.Write("IN.TXT", std::string(127, 'a') + "\x1a" + std::string(300, 'b'));
  std::string tokens;
  auto o =
      ReadInput(s, [&](rt::Program& p, FileVar f, const rt::Frame&) { tokens = Tokens(p, f); });
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(tokens, std::string(127, 'a') + "/$");
  EXPECT_EQ(TraceLines(o.trace, "3F00").size(), 1u) << o.trace;
}

TEST(FilesRead, EachElementIsFetchedOnceAndEachBufferReadOnce) {
  Scratch s;
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>('a' + i % 26);
  s.Write("IN.TXT", bytes);
  std::string tokens;
  auto o = ReadInput(s, [&](rt::Program& p, FileVar f, const rt::Frame&) {
    // Looking again does not fetch again.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(textio::Peek(p, f), 'a');
      EXPECT_FALSE(textio::AtEnd(p, f));
    }
    tokens = Tokens(p, f);
  });
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(tokens, bytes + "$");
  // 128 + 128 + 44 bytes, then the read that finds the end.
  auto reads = TraceLines(o.trace, "3F00");
  ASSERT_EQ(reads.size(), 4u) << o.trace;
  EXPECT_NE(reads[0].find("128 bytes"), std::string::npos) << reads[0];
}

TEST(FilesRead, TheOpenAloneReadsNothing) {
  Scratch s;
  s.Write("IN.TXT", "abc");
  auto o = ReadInput(s, [&](rt::Program& p, FileVar, const rt::Frame& frame) {
    textio::CloseScopeFiles(p, frame);
  });
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(TraceLines(o.trace, "3D").size(), 1u) << o.trace;
  EXPECT_EQ(TraceLines(o.trace, "3F00").size(), 0u) << o.trace;
}

TEST(FilesRead, ARecordFileDeliversEveryByteUnchanged) {
  Scratch s;
  const std::string bytes = "A.DIR\r\n\x1a";
  s.Write("DIR", bytes);
  std::string got;
  bool endAtLast = false;
  auto o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    FileVar f{frame.Local(0)};
    system_test::Bind(p, f, "DIR", 1);
    textio::ResetFile(p, f, 1);
    while (!textio::AtEnd(p, f)) {
      got += static_cast<char>(textio::Peek(p, f));
      textio::Advance(p, f);
    }
    endAtLast = textio::AtEnd(p, f);
  });
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(endAtLast);
}

TEST(FilesRead, ResetOfAFileOpenForReadingRewindsIt) {
  Scratch s;
  s.Write("IN.TXT", "ab\r\ncd");
  std::string first, second;
  auto o = ReadInput(s, [&](rt::Program& p, FileVar f, const rt::Frame&) {
    first = Tokens(p, f);
    textio::ResetFile(p, f, 0);
    second = Tokens(p, f);
  });
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(first, "ab/cd$");
  EXPECT_EQ(second, "ab/cd$");
  EXPECT_EQ(TraceLines(o.trace, "3D").size(), 1u) << o.trace;    // one open, then a seek
  EXPECT_EQ(TraceLines(o.trace, "3E00").size(), 1u) << o.trace;  // closed once, at the end
}

TEST(FilesRead, OpensShareOnDos3AndNotOnDos2) {
  for (uint8_t major : {uint8_t{2}, uint8_t{3}}) {
    Scratch s;
    s.Write("IN.TXT", "a");
    auto o = s.Run(
        [&](rt::Program& p) {
          rt::Frame frame(p, 4);
          FileVar f{frame.Local(0)};
          system_test::Bind(p, f, "IN.TXT");
          textio::ResetFile(p, f, 0);
          EXPECT_EQ(textio::Peek(p, f), 'a');
        },
        system_test::Configured([&](dos::MachineConfig& c) { c.dosMajor = major; }));
    ASSERT_EQ(o.status, 0) << o.err;
    auto opens = TraceLines(o.trace, "3D");
    ASSERT_EQ(opens.size(), 1u) << o.trace;
    EXPECT_EQ(opens[0].substr(0, 4), major == 2 ? "3D00" : "3D20");
  }
}

TEST(FilesRead, ARefusedSharingOpenIsTriedAgainWithoutSharing) {
  Scratch s;
  s.Write("IN.TXT", "a");
  auto o = s.Run(
      [&](rt::Program& p) {
        rt::Frame frame(p, 4);
        FileVar f{frame.Local(0)};
        system_test::Bind(p, f, "IN.TXT");
        textio::ResetFile(p, f, 0);
        EXPECT_EQ(textio::Peek(p, f), 'a');
      },
      system_test::Configured([](dos::MachineConfig& c) {
        c.failures.push_back({.function = 0x3D, .subfunction = 0x20, .nth = 1, .code = 1});
      }));
  ASSERT_EQ(o.status, 0) << o.err;
  auto opens = TraceLines(o.trace, "3D");
  ASSERT_EQ(opens.size(), 2u) << o.trace;
  EXPECT_EQ(opens[0].substr(0, 4), "3D20");
  EXPECT_EQ(opens[1].substr(0, 4), "3D00");
}

TEST(FilesRead, ADeviceIsNotMeasuredAndARecordFileOnItReadsOneRecordAtATime) {
  for (uint16_t recordSize : {uint16_t{0}, uint16_t{1}}) {
    SCOPED_TRACE(recordSize == 0 ? "text" : "records");
    Scratch s;
    bool device = false;
    uint8_t first = 1;
    auto o = s.Run(
        [&](rt::Program& p) {
          rt::Frame frame(p, 4);
          FileVar f{frame.Local(0)};
          system_test::Bind(p, f, "D:ZERO", recordSize);
          textio::ResetFile(p, f, recordSize);
          device = BlockAt(p, f).IsDevice();
          first = textio::Peek(p, f);
          textio::Advance(p, f);
          textio::Peek(p, f);
        },
        system_test::Configured([](dos::MachineConfig& c) { c.drives['D'] = "/dev"; }));
    ASSERT_EQ(o.status, 0) << o.err << o.trace;
    EXPECT_TRUE(device);
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(TraceLines(o.trace, "42").empty()) << o.trace;
    auto reads = TraceLines(o.trace, "3F00");
    ASSERT_FALSE(reads.empty()) << o.trace;
    EXPECT_NE(reads[0].find(recordSize == 0 ? ", 128 bytes" : ", 1 bytes"), std::string::npos)
        << reads[0];
    EXPECT_EQ(reads.size(), recordSize == 0 ? 1u : 2u) << o.trace;
  }
}

}  // namespace
