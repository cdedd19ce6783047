// SPDX-License-Identifier: GPL-3.0-or-later
// Writing text files: 128-byte blocks, and the closing that completes an unfinished line.
#include <gtest/gtest.h>

#include <string>

#include "support/system_run.h"
#include "textio/files.h"

namespace {

using system_test::BlockAt;
using system_test::Scratch;
using system_test::TraceLines;
using textio::FileVar;

// Writes as the write statements do: "\n" is a line end, CR LF, after which the file is at
// the start of a line.
void WriteText(rt::Program& p, textio::Block b, const std::string& text) {
  for (char c : text) {
    if (c == '\n') {
      textio::Put(p, b, 0x0D);
      textio::Put(p, b, 0x0A);
      b.Set(textio::kAtLineEnd);
    } else {
      textio::Put(p, b, static_cast<uint8_t>(c));
      b.Clear(textio::kAtLineEnd);
    }
  }
}

struct Written {
  std::string file;
  std::vector<std::string> writes;
};

Written WriteFile(const std::string& text) {
  Scratch s;
  auto o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    FileVar f{frame.Local(0)};
    system_test::Bind(p, f, "OUT.TXT");
    textio::RewriteFile(p, f, 0);
    WriteText(p, BlockAt(p, f), text);
    textio::CloseScopeFiles(p, frame);
  });
  EXPECT_EQ(o.status, 0) << o.err;
  return {s.Read("OUT.TXT"), TraceLines(o.trace, "4000")};
}

TEST(FilesWrite, ADiskFileIsWrittenIn128ByteBlocksAndTheRestAtClosing) {
  Written w = WriteFile(std::string(300, 'x'));
  EXPECT_EQ(w.file, std::string(300, 'x') + "\r\n");
  ASSERT_EQ(w.writes.size(), 3u);
  EXPECT_NE(w.writes[0].find("128 bytes"), std::string::npos) << w.writes[0];
  EXPECT_NE(w.writes[1].find("128 bytes"), std::string::npos) << w.writes[1];
  EXPECT_NE(w.writes[2].find(" 46 bytes"), std::string::npos) << w.writes[2];
}

TEST(FilesWrite, ClosingEndsAnUnfinishedLineAndNothingElse) {
  EXPECT_EQ(WriteFile("ab\ncd").file, "ab\r\ncd\r\n");
  EXPECT_EQ(WriteFile("ab\ncd\n").file, "ab\r\ncd\r\n");
  EXPECT_EQ(WriteFile("").file, "");
  EXPECT_TRUE(WriteFile("").writes.empty());
  // The line end that closing adds may itself fill the buffer: CR at 128, LF in a new block.
  Written w = WriteFile(std::string(127, 'y'));
  EXPECT_EQ(w.file, std::string(127, 'y') + "\r\n");
  EXPECT_EQ(w.writes.size(), 2u);
}

TEST(FilesWrite, RewriteReplacesAnExistingFile) {
  Scratch s;
  s.Write("OUT.TXT", std::string(1000, 'o'));
  bool atEnd = false;
  auto o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    FileVar f{frame.Local(0)};
    system_test::Bind(p, f, "OUT.TXT");
    textio::RewriteFile(p, f, 0);
    WriteText(p, BlockAt(p, f), "new\n");
    atEnd = textio::AtEnd(p, f);
    textio::CloseScopeFiles(p, frame);
  });
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(s.Read("OUT.TXT"), "new\r\n");
}

TEST(FilesWrite, StandardOutputIsWrittenOutAtTheEndOfTheRun) {
  for (bool complete : {false, true}) {
    Scratch s;
    auto o = s.Run([&](rt::Program& p) {
      WriteText(p, textio::Block(p.memory, p.StdOutput), complete ? "hello\n" : "hello");
    });
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "hello\r\n");
    EXPECT_EQ(TraceLines(o.trace, "4000").size(), 1u) << o.trace;
  }
}

TEST(FilesWrite, AFileOpenedAgainKeepsItsBlockAndGetsANewBuffer) {
  Scratch s;
  auto o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    FileVar f{frame.Local(0)};
    system_test::Bind(p, f, "OUT.TXT");
    textio::RewriteFile(p, f, 0);
    dos::FarPtr block = p.memory.ReadFar(f.slot);
    WriteText(p, BlockAt(p, f), "first");
    // Opening again closes first, which completes the line and writes it out.
    textio::RewriteFile(p, f, 0);
    EXPECT_EQ(p.memory.ReadFar(f.slot), block);
    WriteText(p, BlockAt(p, f), "second\n");
    textio::CloseScopeFiles(p, frame);
  });
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(s.Read("OUT.TXT"), "second\r\n");
  EXPECT_EQ(TraceLines(o.trace, "3C00").size(), 2u);
  EXPECT_EQ(TraceLines(o.trace, "3E00").size(), 2u);
}

}  // namespace
