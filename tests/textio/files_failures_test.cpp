// SPDX-License-Identifier: GPL-3.0-or-later
// Every failure of the file layer: its report, exactly, and the fatal end with status 255.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/system_run.h"
#include "textio/files.h"

namespace {

using system_test::BlockAt;
using system_test::Scratch;
using system_test::TraceLines;
using textio::FileVar;

// Reports show the location that the body sets before the failing operation.
constexpr uint32_t kLocation = 0x30ABC;

std::string DosReport(const std::string& code, const std::string& function,
                      const std::string& name) {
  return "\r\n DOS error code: " + code + "\r\n  from function: " + function + "\r\n" + name +
         "\r\nError D at address 30ABC\r\n";
}

std::string IoReport(const std::string& text) {
  return "\r\n" + text + "\r\nError F at address 30ABC\r\n";
}

void Fail(dos::MachineConfig& c, uint8_t function, unsigned nth, uint16_t code) {
  c.failures.push_back(
      {.function = function, .subfunction = std::nullopt, .nth = nth, .code = code});
}

void WriteLine(rt::Program& p, textio::Block b, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) textio::Put(p, b, 'w');
  b.Clear(textio::kAtLineEnd);
}

struct Row {
  const char* situation;
  std::string existing;  // the bytes of A.TXT before the run, if any
  std::function<void(dos::MachineConfig&)> configure;
  std::function<void(rt::Program&, FileVar)> body;
  std::string err;
  std::function<void(const system_test::Outcome&, const Scratch&)> check;
};

void Open(rt::Program& p, FileVar f, bool reading, uint16_t recordSize = 0) {
  system_test::Bind(p, f, "A.TXT", recordSize);
  if (reading) {
    textio::ResetFile(p, f, recordSize);
  } else {
    textio::RewriteFile(p, f, recordSize);
  }
}

TEST(FilesFailures, EveryFailureReportsAndEndsTheRun) {
  const Row rows[] = {
      {"the open is refused", "", nullptr,
       [](rt::Program& p, FileVar f) {
         system_test::Bind(p, f, "MISSING.TXT");
         textio::ResetFile(p, f, 0);
       },
       DosReport(" 2 File not found", "3D Open", "MISSING.TXT"), nullptr},
      {"the create is refused", "", [](dos::MachineConfig& c) { Fail(c, 0x3C, 1, 5); },
       [](rt::Program& p, FileVar f) { Open(p, f, false); },
       DosReport(" 5 Access denied", "3C Create", "A.TXT"),
       [](const system_test::Outcome& o, const Scratch&) {
         EXPECT_TRUE(TraceLines(o.trace, "3E00").empty()) << "a refused create is closed";
       }},
      {"a seek while opening fails", "abc", [](dos::MachineConfig& c) { Fail(c, 0x42, 1, 6); },
       [](rt::Program& p, FileVar f) { Open(p, f, true); }, DosReport(" 6", "42", "A.TXT"),
       nullptr},
      {"a seek while rewinding fails", "abc", [](dos::MachineConfig& c) { Fail(c, 0x42, 3, 6); },
       [](rt::Program& p, FileVar f) {
         Open(p, f, true);
         textio::ResetFile(p, f, 0);
       },
       DosReport(" 6", "42", "A.TXT"), nullptr},
      {"a record file's size is no multiple of its records", "abc", nullptr,
       [](rt::Program& p, FileVar f) { Open(p, f, true, 2); }, IoReport("Wrong file typeA.TXT"),
       nullptr},
      {"a read fails", "abc", [](dos::MachineConfig& c) { Fail(c, 0x3F, 1, 30); },
       [](rt::Program& p, FileVar f) {
         Open(p, f, true);
         textio::Peek(p, f);
       },
       DosReport("30", "3F Read", "A.TXT"), nullptr},
      {"a write fails", "", [](dos::MachineConfig& c) { Fail(c, 0x40, 1, 29); },
       [](rt::Program& p, FileVar f) {
         Open(p, f, false);
         WriteLine(p, BlockAt(p, f), 130);
       },
       DosReport("29", "40 Write", "A.TXT"),
       [](const system_test::Outcome& o, const Scratch& s) {
         // Not written again at closing, neither the rest nor a line end; still closed.
         EXPECT_EQ(TraceLines(o.trace, "4000 handle 5").size(), 1u) << o.trace;
         EXPECT_EQ(TraceLines(o.trace, "3E00").size(), 1u) << o.trace;
         EXPECT_EQ(s.Read("A.TXT"), "");
       }},
      {"the disc is full", "", [](dos::MachineConfig& c) { c.freeBytes['C'] = 0; },
       [](rt::Program& p, FileVar f) {
         Open(p, f, false);
         WriteLine(p, BlockAt(p, f), 128);
       },
       IoReport("Disc fullA.TXT"),
       [](const system_test::Outcome& o, const Scratch&) {
         EXPECT_EQ(TraceLines(o.trace, "4000 handle 5").size(), 1u) << o.trace;
         EXPECT_EQ(TraceLines(o.trace, "3E00").size(), 1u) << o.trace;
       }},
      {"the disc takes only part of a block", "",
       [](dos::MachineConfig& c) { c.freeBytes['C'] = 100; },
       [](rt::Program& p, FileVar f) {
         Open(p, f, false);
         WriteLine(p, BlockAt(p, f), 128);
       },
       IoReport("Disc write errorA.TXT"),
       [](const system_test::Outcome& o, const Scratch& s) {
         EXPECT_EQ(TraceLines(o.trace, "4000 handle 5").size(), 1u) << o.trace;
         EXPECT_EQ(s.Read("A.TXT"), std::string(100, 'w'));
       }},
      {"a close fails", "abc", [](dos::MachineConfig& c) { Fail(c, 0x3E, 1, 6); },
       [](rt::Program& p, FileVar f) {
         Open(p, f, true);
         textio::CloseFile(p, BlockAt(p, f));
       },
       DosReport(" 6", "3E Close", "A.TXT"),
       [](const system_test::Outcome& o, const Scratch&) {
         // The file counts as closed: termination does not close it again.
         EXPECT_EQ(TraceLines(o.trace, "3E00").size(), 1u) << o.trace;
       }},
      {"a variable without a block is looked at", "", nullptr,
       [](rt::Program& p, FileVar f) { textio::Peek(p, f); }, IoReport("File variable not ready"),
       nullptr},
      {"a variable refers to another variable's block", "abc", nullptr,
       [](rt::Program& p, FileVar f) {
         Open(p, f, true);
         FileVar copy{f.slot.Plus(4)};
         p.memory.WriteFar(copy.slot, p.memory.ReadFar(f.slot));
         textio::AtEnd(p, copy);
       },
       IoReport("File variable not ready"), nullptr},
      {"a released block is looked at", "abc", nullptr,
       [](rt::Program& p, FileVar f) {
         Open(p, f, true);
         textio::ReleaseFile(p, BlockAt(p, f));
         textio::Advance(p, f);
       },
       IoReport("File variable not ready"), nullptr},
      {"a file open for writing is advanced", "", nullptr,
       [](rt::Program& p, FileVar f) {
         Open(p, f, false);
         textio::Advance(p, f);
       },
       IoReport("No resetA.TXT"), nullptr},
      {"a closed file is looked at", "abc", nullptr,
       [](rt::Program& p, FileVar f) {
         Open(p, f, true);
         textio::CloseFile(p, BlockAt(p, f));
         textio::Peek(p, f);
       },
       IoReport("No reset/rewriteA.TXT"), nullptr},
      {"a closed file is tested for its end", "abc", nullptr,
       [](rt::Program& p, FileVar f) {
         Open(p, f, true);
         textio::CloseFile(p, BlockAt(p, f));
         textio::AtEnd(p, f);
       },
       IoReport("No reset/rewriteA.TXT"), nullptr},
      {"a file is advanced at its end", "a", nullptr,
       [](rt::Program& p, FileVar f) {
         Open(p, f, true);
         textio::Advance(p, f);
         textio::Advance(p, f);
       },
       IoReport("End-of-fileA.TXT"), nullptr},
      {"no memory for a block", "", [](dos::MachineConfig& c) { Fail(c, 0x48, 1, 5); },
       [](rt::Program& p, FileVar f) { Open(p, f, false); }, "\r\nError H at address 30ABC\r\n",
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.situation);
    Scratch s;
    if (!row.existing.empty()) s.Write("A.TXT", row.existing);
    bool returned = false;
    auto o = s.Run(
        [&](rt::Program& p) {
          rt::Frame frame(p, 8);
          p.CallerLocation = kLocation;
          row.body(p, FileVar{frame.Local(0)});
          returned = true;
        },
        system_test::Configured(row.configure));
    EXPECT_EQ(o.status, 255);
    EXPECT_FALSE(returned) << "a fatal report does not return";
    EXPECT_EQ(o.err, row.err);
    if (row.check) row.check(o, s);
  }
}

}  // namespace
