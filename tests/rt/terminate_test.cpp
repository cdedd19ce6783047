// SPDX-License-Identifier: GPL-3.0-or-later
// Termination: every file is completed and closed, newest first, also after a fatal failure,
// and a failure while closing starts the closing over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rt/runtime.h"
#include "support/system_run.h"

namespace {

using system_test::Configured;
using system_test::Scratch;
using system_test::TraceLines;
using textio::FileVar;

// Opens name for writing and leaves an unfinished line of n bytes in it.
void Started(rt::Program& p, FileVar f, const std::string& name, size_t n, char c) {
  system_test::Bind(p, f, name);
  textio::RewriteFile(p, f, 0);
  textio::Block b = system_test::BlockAt(p, f);
  for (size_t i = 0; i < n; ++i) textio::Put(p, b, static_cast<uint8_t>(c));
  if (n > 0) b.Clear(textio::kAtLineEnd);
}

TEST(Terminate, ClosesEveryFileNewestFirstAndStandardOutputLast) {
  for (bool fatal : {false, true}) {
    SCOPED_TRACE(fatal ? "after a fatal failure" : "at the normal end");
    Scratch s;
    auto o = s.Run([&](rt::Program& p) {
      rt::Frame frame(p, 12);
      Started(p, FileVar{frame.Local(0)}, "A.TXT", 200, 'a');
      Started(p, FileVar{frame.Local(4)}, "B.TXT", 3, 'b');
      Started(p, FileVar{frame.Local(8)}, "C.TXT", 0, 'c');
      textio::Put(p, textio::Block(p.memory, p.StdOutput), 'o');
      textio::Block(p.memory, p.StdOutput).Clear(textio::kAtLineEnd);
      if (fatal) rt::RunError(p, 'R', false);
    });
    EXPECT_EQ(o.status, fatal ? 255 : 0);
    EXPECT_EQ(s.Read("A.TXT"), std::string(200, 'a') + "\r\n");
    EXPECT_EQ(s.Read("B.TXT"), "bbb\r\n");
    EXPECT_EQ(s.Read("C.TXT"), "");
    EXPECT_EQ(o.out, "o\r\n");
    auto closes = TraceLines(o.trace, "3E00");
    ASSERT_EQ(closes.size(), 3u) << o.trace;
    EXPECT_NE(closes[0].find("handle 7"), std::string::npos);
    EXPECT_NE(closes[1].find("handle 6"), std::string::npos);
    EXPECT_NE(closes[2].find("handle 5"), std::string::npos);
    // Handle 1 is written last and never closed.
    auto writes = TraceLines(o.trace, "4000");
    ASSERT_FALSE(writes.empty());
    EXPECT_NE(writes.back().find("handle 1"), std::string::npos) << o.trace;
  }
}

TEST(Terminate, AFailedCloseIsReportedAndTheClosingStartsOver) {
  Scratch s;
  auto o = s.Run(
      [&](rt::Program& p) {
        rt::Frame frame(p, 12);
        Started(p, FileVar{frame.Local(0)}, "A.TXT", 5, 'a');
        Started(p, FileVar{frame.Local(4)}, "B.TXT", 5, 'b');
        Started(p, FileVar{frame.Local(8)}, "C.TXT", 5, 'c');
        p.CallerLocation = 0x00321;
      },
      Configured([](dos::MachineConfig& c) {
        c.failures.push_back({0x3E, std::nullopt, 1, 6});
      }));
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(o.err,
            "\r\n DOS error code:  6\r\n  from function: 3E Close\r\nC.TXT\r\nError D at address "
            "00321\r\n");
  // C was written out before its close failed; it is not closed again, the others are.
  EXPECT_EQ(s.Read("A.TXT"), "aaaaa\r\n");
  EXPECT_EQ(s.Read("B.TXT"), "bbbbb\r\n");
  EXPECT_EQ(s.Read("C.TXT"), "ccccc\r\n");
  EXPECT_EQ(TraceLines(o.trace, "3E00").size(), 3u) << o.trace;
  EXPECT_EQ(TraceLines(o.trace, "4000 handle 7").size(), 1u) << o.trace;
}

TEST(Terminate, AFullDiscWhileClosingIsReportedAndTheOtherFilesAreCompleted) {
  // A fatal failure in the middle of writing A.TXT on drive C; the disc of C is full when the
  // closing writes A's last buffer. B.TXT, on drive D, is older and still completed.
  Scratch s;
  std::filesystem::path d = s.Drive().parent_path() / "d";
  std::filesystem::create_directory(d);
  auto o = s.Run(
      [&](rt::Program& p) {
        rt::Frame frame(p, 8);
        Started(p, FileVar{frame.Local(0)}, "D:B.TXT", 130, 'b');
        Started(p, FileVar{frame.Local(4)}, "A.TXT", 140, 'a');
        p.CallerLocation = 0x00999;
        rt::RunError(p, 'R', false);
      },
      Configured([&](dos::MachineConfig& c) {
        c.drives['D'] = d.string();
        c.freeBytes['C'] = 128;
      }));
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(o.err,
            "\r\nError R at address 00999\r\n\r\nDisc fullA.TXT\r\nError F at address 00999\r\n");
  EXPECT_EQ(s.Read("A.TXT"), std::string(128, 'a'));
  EXPECT_EQ(support::ReadHostFile(d / "B.TXT"), std::string(130, 'b') + "\r\n");
  // A's handle is closed without a second write.
  EXPECT_EQ(TraceLines(o.trace, "4000 handle 6").size(), 2u) << o.trace;
  EXPECT_EQ(TraceLines(o.trace, "3E00 close handle 6").size(), 1u) << o.trace;
  EXPECT_EQ(TraceLines(o.trace, "3E00 close handle 5").size(), 1u) << o.trace;
}

TEST(Terminate, AFailedWriteOfStandardOutputIsNotRepeated) {
  Scratch s;
  auto o = s.Run(
      [&](rt::Program& p) {
        textio::Block out(p.memory, p.StdOutput);
        textio::Put(p, out, 'x');
        out.Clear(textio::kAtLineEnd);
        p.CallerLocation = 0x00111;
      },
      Configured([](dos::MachineConfig& c) { c.freeBytes['C'] = 0; }));
  // Standard output is a host file outside every drive: only --fail reaches it.
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "x\r\n");

  o = s.Run(
      [&](rt::Program& p) {
        textio::Block out(p.memory, p.StdOutput);
        textio::Put(p, out, 'x');
        out.Clear(textio::kAtLineEnd);
        p.CallerLocation = 0x00111;
      },
      Configured([](dos::MachineConfig& c) {
        c.failures.push_back({0x40, std::nullopt, 1, 29});
      }));
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(
      o.err,
      "\r\n DOS error code: 29\r\n  from function: 40 Write\r\n\r\nError D at address 00111\r\n");
  EXPECT_EQ(TraceLines(o.trace, "4000 handle 1").size(), 1u) << o.trace;
}

}  // namespace
