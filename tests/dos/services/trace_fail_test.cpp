// SPDX-License-Identifier: GPL-3.0-or-later
// --trace: one line per call, in order, complete however the run ends. --fail: the NTH call of
// a function fails with the chosen code and the host is not touched.
#include <gtest/gtest.h>

#include <optional>

#include "support/layer_fixture.h"

namespace dostest {
namespace {

class TraceTest : public LayerTest {
 protected:
  TraceTest() {
    config.tracePath = trace.Path("trace");
    config.memoryKib = 64;
  }
  static dos::FailRule Rule(uint8_t function, unsigned nth = 1, uint16_t code = 5,
                            std::optional<uint8_t> subfunction = std::nullopt) {
    dos::FailRule r;
    r.function = function;
    r.subfunction = subfunction;
    r.nth = nth;
    r.code = code;
    return r;
  }
  std::string Trace() const { return trace.Read("trace"); }
  support::TempDir trace;
};

TEST_F(TraceTest, OneLinePerCallWithItsAccount) {
  dir.Write("DATA", std::string(300, 'd'));
  const support::RunOutput out = Run([](support::DosCalls& dos) {
    const uint16_t h = dos.Open("E:\\DATA", 0x20).ax;
    while (dos.Read(h, 128).first.ax != 0) {
    }
    dos.Close(h);
    dos.Open("E:\\NONE", 0x20);
    const uint16_t w = dos.Create("E:OUT").ax;
    dos.Write(w, "0123456789");
    dos.Call(0x4400, w);
    dos.Seek(w, 2, -4);
    dos.Call(0x4800, 0x2000);
    dos.Call(0x3000);
    dos.Call(0x1900);
    dos.Call(0x4C03);
  });
  EXPECT_EQ(out.status, 3);
  EXPECT_EQ(Trace(),
            "3D20 open \"E:\\DATA\" access 20h -> handle 5\n"
            "3F00 handle 5, 128 bytes -> 128\n"
            "3F00 handle 5, 128 bytes -> 128\n"
            "3F00 handle 5, 128 bytes -> 44\n"
            "3F00 handle 5, 128 bytes -> 0\n"
            "3E00 close handle 5 -> ok\n"
            "3D20 open \"E:\\NONE\" access 20h -> error 2\n"
            "3C00 create \"E:OUT\" -> handle 5\n"
            "4000 handle 5, 10 bytes -> 10\n"
            "4400 device information handle 5 -> 0004h (file)\n"
            "4202 seek handle 5, -4 from end -> 6\n"
            "4800 allocate 8192 paragraphs -> error 8, largest 0 paragraphs\n"
            "3000 version -> 5.0\n"
            "1900 function 19h -> error 1\n"
            "4C03 exit code 3\n");
}

TEST_F(TraceTest, OneReadPerHundredAndTwentyEightBytes) {
  // Buffering on the host side must not change the calls the program makes and sees.
  dir.Write("BIG", std::string(200000, 'x'));
  Run([](support::DosCalls& dos) {
    const uint16_t h = dos.Open("E:BIG", 0x20).ax;
    while (dos.Read(h, 128).first.ax != 0) {
    }
  });
  const std::string t = Trace();
  size_t full = 0, lines = 0;
  for (size_t at = 0; (at = t.find("3F00 handle 5, 128 bytes -> ", at)) != std::string::npos;
       ++at) {
    ++lines;
    if (t.compare(at + 28, 4, "128\n") == 0) ++full;
  }
  EXPECT_EQ(full, 200000 / 128);
  EXPECT_EQ(lines, 200000 / 128 + 2);  // the short last one, then 0
  EXPECT_NE(t.find("-> 64\n3F00 handle 5, 128 bytes -> 0\n"), std::string::npos);
}

TEST_F(TraceTest, CompleteAfterABreakAndSilentForTheDosOneWayOut) {
  Run([](support::DosCalls& dos) {
    dos.Call(0x3000);
    dos.Call(0x0100);
  });
  EXPECT_EQ(Trace(), "3000 version -> 5.0\n0100 key -> break\n");
  support::RunEntry(config, [](dos::Machine& m, const dos::EntryState& e) {
    support::DosCalls(m, e).Call(0x3000);
    m.FarJump({0, e.programPrefix});
  });
  EXPECT_EQ(Trace(), "3000 version -> 5.0\n");
}

TEST_F(TraceTest, KeyAndString) {
  Run(
      [](support::DosCalls& dos) {
        dos.Call(0x0100);
        dos.Write(3, "");  // handle 3 takes anything and goes nowhere
        dos.Call(0x3000);
      },
      "Y");
  EXPECT_EQ(Trace(),
            "0100 key -> 59h 'Y'\n"
            "4000 handle 3, 0 bytes -> 0\n"
            "3000 version -> 5.0\n");
}

TEST_F(TraceTest, FailRulesCountCallsAndLeaveTheHostAlone) {
  dir.Write("DATA", "abcdef");
  config.failures = {Rule(0x3F, 2, 30), Rule(0x3D, 1, 5, 0x20), Rule(0x3C)};
  Run([](support::DosCalls& dos) {
    EXPECT_FALSE(dos.Open("E:DATA", 0x00).carry);  // not 3D20: not counted
    EXPECT_DOS_ERROR(dos.Open("E:DATA", 0x20), 5);
    EXPECT_EQ(dos.Read(5, 2).second, "ab");
    EXPECT_DOS_ERROR(dos.Read(5, 2).first, 30);
    EXPECT_EQ(dos.Read(5, 2).second, "cd");  // the failed read moved nothing
    EXPECT_DOS_ERROR(dos.Create("E:DATA"), 5);
    EXPECT_FALSE(dos.Create("E:OTHER").carry);
  });
  EXPECT_EQ(dir.Read("DATA"), "abcdef");
  EXPECT_NE(Trace().find("3D20 open \"E:DATA\" access 20h -> error 5 (--fail)\n"),
            std::string::npos);
  EXPECT_NE(Trace().find("3F00 handle 5, 2 bytes -> error 30 (--fail)\n"), std::string::npos);
}

TEST_F(TraceTest, FailedMemoryCallsGiveTheLargestBlockReallyFree) {
  config.failures = {Rule(0x4A), Rule(0x48, 1, 8)};
  support::RunEntry(config, [](dos::Machine& m, const dos::EntryState& e) {
    support::DosCalls dos(m, e);
    dos::Registers r;
    r.ax = 0x4A00;
    r.es = e.programPrefix;
    r.bx = 0x100;
    r = dos.Call(r);
    EXPECT_DOS_ERROR(r, 5);
    EXPECT_EQ(r.bx, 0x1000 - e.programPrefix);  // the block may have all memory
    r.ax = 0x4A00;
    r.bx = 0x100;
    EXPECT_FALSE(dos.Call(r).carry);
    r = dos.Call(0x4800, 1);
    EXPECT_DOS_ERROR(r, 8);
    EXPECT_EQ(r.bx, 0x1000 - e.programPrefix - 0x100 - 1);
  });
}

}  // namespace
}  // namespace dostest
