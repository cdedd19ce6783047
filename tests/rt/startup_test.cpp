// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the stack in the data segment, the version check, the standard files, the memory
// resize, and the frames and stack check of the program's routines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "rt/runtime.h"
#include "support/system_run.h"

namespace {

using system_test::Configured;
using system_test::Scratch;
using system_test::TraceLines;

// The AX values of the trace, in order.
std::string Calls(const std::string& trace) {
  std::string calls;
  for (size_t at = 0; at + 4 <= trace.size(); at = trace.find('\n', at) + 1) {
    calls += trace.substr(at, 4) + " ";
    if (trace.find('\n', at) == std::string::npos) break;
  }
  return calls;
}

std::string Hex5(uint32_t v) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05X", v);
  return digits;
}

TEST(StartUp, AnEmptyProgramChecksTheVersionSetsUpAndEndsWithZero) {
  Scratch s;
  rt::Program* seen = nullptr;
  uint16_t ds = 0, ss = 0, sp = 0, limit = 0, end = 0, psp = 0;
  dos::FarPtr list, second, third;
  bool inDevice = false, outDevice = true, noQuestion = false;
  auto o = s.Run([&](rt::Program& p) {
    seen = &p;
    ds = p.dataSegment;
    ss = p.stackSegment;
    sp = p.stackPointer;
    limit = p.StackLimit;
    end = p.ProgramEnd;
    psp = p.ProgramPrefix;
    list = p.FileList;
    second = textio::Block(p.memory, list).Next();
    third = textio::Block(p.memory, second).Next();
    inDevice = textio::Block(p.memory, p.StdInput).IsDevice();
    outDevice = textio::Block(p.memory, p.StdOutput).IsDevice();
    noQuestion = p.NoContinueQuestion;
  });
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(Calls(o.trace), "3000 4400 4400 4A00 4C00 ");
  // The stack moved into the data segment, whose memory block now ends above it.
  EXPECT_EQ(ss, ds);
  EXPECT_EQ(sp, rt::data::kDataBytes + rt::data::kStackBytes);
  EXPECT_EQ(limit, rt::data::kDataBytes + 256);
  EXPECT_EQ(end, ds + (rt::data::kDataBytes + rt::data::kStackBytes) / 16);
  char resize[64];
  std::snprintf(resize, sizeof resize, "resize block %04Xh to %u paragraphs", psp, end - psp);
  EXPECT_NE(o.trace.find(resize), std::string::npos) << o.trace;
  // StdOutput is ahead of StdInput, and they are the last two blocks.
  EXPECT_EQ(list, (dos::FarPtr{rt::data::kStdOutputBlock, ds}));
  EXPECT_EQ(second, (dos::FarPtr{rt::data::kStdInputBlock, ds}));
  EXPECT_TRUE(third.IsNull());
  EXPECT_TRUE(inDevice);    // /dev/null
  EXPECT_FALSE(outDevice);  // a file
  EXPECT_TRUE(noQuestion);
}

TEST(StartUp, OnDos1TheMessageIsAllAndNothingIsTouched) {
  Scratch s;
  bool ran = false;
  auto o = s.Run([&](rt::Program&) { ran = true; },
                 Configured([](dos::MachineConfig& c) { c.dosMajor = 1; }));
  EXPECT_EQ(o.status, 0);
  EXPECT_FALSE(ran);
  EXPECT_EQ(o.out, "DOS 2.0 or later required");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(Calls(o.trace), "3000 0900 ");
}

// Runs start-up with its own program entry, so that the call of InitSystem has a known line.
system_test::Outcome RunOwnEntry(const std::function<void(dos::MachineConfig&)>& configure,
                                 const std::function<void(dos::EntryState&)>& entry,
                                 uint32_t& initSite) {
  Scratch s;
  int out = open("/dev/null", O_WRONLY);
  char errPath[] = "/tmp/catconv-startup-XXXXXX";
  int err = mkstemp(errPath);
  dos::MachineConfig config;
  config.drives['C'] = s.Drive().string();
  config.currentDirectory = s.Drive().string();
  config.hostStdin = out;
  config.hostStdout = out;
  config.hostStderr = err;
  std::string trace = s.Drive().string() + "/../trace";
  config.tracePath = trace;
  if (configure) configure(config);
  system_test::Outcome o;
  {
    dos::Machine machine(config);
    rt::Program p(machine, textio::kFileLayer);
    o.status = machine.Run(rt::data::kImage, [&](const dos::EntryState& given) {
      dos::EntryState e = given;
      if (entry) entry(e);
      rt::StartUp(p, e, [&] {
        // clang-format off
        initSite = rt::CallSite{}.location; rt::InitSystem(p.At());
        // clang-format on
      });
    });
  }
  close(out);
  close(err);
  o.err = support::ReadHostFile(errPath);
  o.trace = support::ReadHostFile(trace);
  unlink(errPath);
  return o;
}

TEST(StartUp, ARefusedResizeIsIAtTheCallOfInitSystem) {
  uint32_t site = 0;
  auto o = RunOwnEntry(
      [](dos::MachineConfig& c) {
        c.failures.push_back({0x4A, std::nullopt, 1, 8});
      },
      nullptr, site);
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(o.err, "\r\nError I at address " + Hex5(site) + "\r\n");
  // The standard files exist and are closed with nothing written.
  EXPECT_EQ(Calls(o.trace), "3000 4400 4400 4A00 4000 4CFF ");
}

TEST(StartUp, AStackThatCannotMoveIsIBeforeTheVersionIsAsked) {
  uint32_t site = 0;
  auto o = RunOwnEntry(
      nullptr, [](dos::EntryState& e) { e.ss = e.loadSegment - 1; }, site);
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(o.err, "\r\nError I at address " + Hex5(site) + "\r\n");
  EXPECT_EQ(Calls(o.trace), "4000 4CFF ");

  // A stack top beyond the first 64 KB of the data segment cannot move either.
  o = RunOwnEntry(
      nullptr, [](dos::EntryState& e) { e.ss = e.loadSegment + 0x0FF0; }, site);
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(Calls(o.trace), "4000 4CFF ");
}

TEST(StartUp, FramesLieOnTheStackAndTheStackCheckKeeps256Bytes) {
  Scratch s;
  uint16_t top = 0, inner = 0, after = 0;
  bool zeroed = false;
  auto o = s.Run([&](rt::Program& p) {
    top = p.stackPointer;
    {
      p.memory.Write8({static_cast<uint16_t>(top - 1), p.stackSegment}, 0xEE);
      rt::Frame outer(p, 12);
      zeroed = p.memory.Read8(outer.Local(11)) == 0;
      rt::Frame nested(p, 4);
      inner = p.stackPointer;
      EXPECT_TRUE(nested.Contains(nested.Local(0)));
      EXPECT_FALSE(nested.Contains(outer.Local(0)));
      EXPECT_FALSE(outer.Contains(nested.Local(3)));
    }
    after = p.stackPointer;
    p.CallerLocation = 0x00555;
    // What is left above the reserve of 256 bytes can be taken, not a byte more.
    rt::Frame most(p, static_cast<uint16_t>(p.stackPointer - p.StackLimit));
    rt::CheckStack(p);
    rt::Frame oneMore(p, 1);
  });
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(inner, top - 16);
  EXPECT_EQ(after, top);
  EXPECT_TRUE(zeroed);
  EXPECT_EQ(o.err, "\r\nError S at address 00555\r\n");
}

}  // namespace
