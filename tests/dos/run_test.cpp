// SPDX-License-Identifier: GPL-3.0-or-later
// A run: the program segment prefix and the entry registers, and the ways a run ends.
#include <gtest/gtest.h>

#include <cstring>

#include "support/layer_fixture.h"

namespace dostest {
namespace {

using RunTest = LayerTest;

TEST_F(RunTest, PrefixHoldsTheExitAndTheTail) {
  for (const std::string& tail :
       {std::string(), std::string(" E"), std::string(" E F  x"), std::string(126, 'T')}) {
    SCOPED_TRACE(tail);
    config.commandTail = tail;
    support::RunEntry(config, [&](dos::Machine& m, const dos::EntryState& e) {
      const uint8_t* psp = m.Memory().At({0, e.programPrefix});
      EXPECT_EQ(psp[0], 0xCD);
      EXPECT_EQ(psp[1], 0x20);
      EXPECT_EQ(psp[0x80], tail.size());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(psp + 0x81), tail.size()), tail);
      EXPECT_EQ(psp[0x81 + tail.size()], 0x0D);
    });
  }
}

TEST_F(RunTest, EntryRegisters) {
  const dos::ProgramImage image{
      .imageParagraphs = 0x440, .stackSegment = 0x40, .stackPointer = 0x4000};
  dos::Machine m(config);
  m.Run(image, [&](const dos::EntryState& e) {
    EXPECT_EQ(e.loadSegment, e.programPrefix + 16);
    EXPECT_EQ(e.ss, e.loadSegment + 0x40);
    EXPECT_EQ(e.sp, 0x4000);
  });
}

TEST_F(RunTest, WaysOut) {
  auto status = [&](const std::function<void(dos::Machine&, const dos::EntryState&)>& body) {
    return support::RunEntry(config, body).status;
  };
  EXPECT_EQ(status([](dos::Machine& m, const dos::EntryState&) {
              dos::Registers r;
              r.ax = 0x4C07;
              m.Interrupt21(r);
              ADD_FAILURE() << "4Ch returned";
            }),
            7);
  EXPECT_EQ(status([](dos::Machine&, const dos::EntryState&) {}), 0);
  EXPECT_EQ(status([](dos::Machine& m, const dos::EntryState& e) {
              m.FarJump({0, e.programPrefix});
            }),
            0);
  EXPECT_EQ(status([](dos::Machine& m, const dos::EntryState& e) {
              m.FarJump({0, e.loadSegment});
            }),
            255);
}

TEST_F(RunTest, TheEndOfARunCompletesWhatWasWritten) {
  support::RunEntry(config, [&](dos::Machine& m, const dos::EntryState& e) {
    support::DosCalls dos(m, e);
    dos.Write(dos.Create("E:LEFT").ax, "written, never closed");
    dos.Call(0x4C00);
  });
  EXPECT_EQ(dir.Read("LEFT"), "written, never closed");
}

TEST_F(RunTest, VersionStringAndUnknownFunctions) {
  config.dosMajor = 3;
  config.dosMinor = 30;
  config.currentDirectory = cwd.Path();
  const support::RunOutput out = Run([&](support::DosCalls& dos) {
    EXPECT_OK(dos.Call(0x3000), 3 | (30 << 8));
    for (uint16_t ax : {0x0000, 0x1900, 0x4100, 0x4401, 0x4900, 0x5700, 0xFF00}) {
      EXPECT_DOS_ERROR(dos.Call(ax), 1);
    }
  });
  EXPECT_EQ(out.status, 0);
}

TEST_F(RunTest, StringToStandardOutput) {
  const support::RunOutput out =
      support::RunEntry(config, [&](dos::Machine& m, const dos::EntryState& e) {
        std::memcpy(m.Memory().At({0x10, e.loadSegment}), "DOS 2.0 or later required$junk", 31);
        dos::Registers r;
        r.ax = 0x0900;
        r.ds = e.loadSegment;
        r.dx = 0x10;
        m.Interrupt21(r);
        EXPECT_FALSE(r.carry);
      });
  EXPECT_EQ(out.out, "DOS 2.0 or later required");
}

}  // namespace
}  // namespace dostest
