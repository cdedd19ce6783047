// SPDX-License-Identifier: GPL-3.0-or-later
// Function 01h: one key with echo; a raw terminal for that key only; Ctrl-C or the end of the
// input is a break with status 130.
#include <gtest/gtest.h>
#include <termios.h>

#include "support/layer_fixture.h"
#include "support/pty.h"

namespace dostest {
namespace {

using ConsoleTest = LayerTest;

// In the child: one 01h, and the key as the exit status (or 4Ch never reached).
int ReadOneKey(const dos::MachineConfig& base) {
  dos::MachineConfig c = base;
  c.hostStdin = 0;
  c.hostStdout = 1;
  c.hostStderr = 2;
  dos::Machine m(c);
  return m.Run(support::kTestImage, [&](const dos::EntryState& e) {
    support::DosCalls dos(m, e);
    const dos::Registers r = dos.Call(0x0100);
    dos.Call(static_cast<uint16_t>(0x4C00 | r.al()));
  });
}

void ExpectModeRestored(const support::PtyChild& child) {
  const termios now = child.Mode();
  const termios& before = child.InitialMode();
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
}

TEST_F(ConsoleTest, KeyFromATerminalIsEchoedOnce) {
  support::PtyChild child([&] { return ReadOneKey(config); });
  ASSERT_TRUE(child.WaitForRawMode());
  child.Send("Y");
  EXPECT_EQ(child.Wait(), 'Y');
  EXPECT_EQ(child.Output(), "Y");  // the terminal itself echoes nothing
  ExpectModeRestored(child);
}

TEST_F(ConsoleTest, CtrlCAtATerminalBreaksTheRun) {
  support::PtyChild child([&] { return ReadOneKey(config); });
  ASSERT_TRUE(child.WaitForRawMode());
  child.Send("\x03");
  EXPECT_EQ(child.Wait(), 130);
  EXPECT_EQ(child.Output().substr(0, 2), "^C");
  ExpectModeRestored(child);
}

TEST_F(ConsoleTest, EnterArrivesAsCarriageReturn) {
  support::PtyChild child([&] { return ReadOneKey(config); });
  ASSERT_TRUE(child.WaitForRawMode());
  child.Send("\r");
  EXPECT_EQ(child.Wait(), '\r');
}

TEST_F(ConsoleTest, KeyFromAFile) {
  const support::RunOutput out = Run(
      [](support::DosCalls& dos) {
        EXPECT_EQ(dos.Call(0x0100).al(), 'N');
        EXPECT_EQ(dos.Call(0x0100).al(), 'y');
      },
      "Ny");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.out, "Ny");
}

TEST_F(ConsoleTest, EndOfInputOrCtrlCBreaksWithoutGoingOn) {
  for (const std::string& input : {std::string(), std::string("\x03Y")}) {
    bool after = false;
    const support::RunOutput out = Run(
        [&](support::DosCalls& dos) {
          dos.Write(1, "Continue ? (Y/N) ");
          dos.Call(0x0100);
          after = true;
        },
        input);
    EXPECT_EQ(out.status, 130);
    EXPECT_EQ(out.out, "Continue ? (Y/N) ^C\r\n");
    EXPECT_FALSE(after);
  }
}

}  // namespace
}  // namespace dostest
