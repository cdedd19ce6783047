// SPDX-License-Identifier: GPL-3.0-or-later
// The Continue question: asked on a terminal only, its answer loop, and what follows it.
#include <gtest/gtest.h>

#include <string>

#include "rt/runtime.h"
#include "support/pty.h"
#include "support/system_run.h"

namespace {

using system_test::Options;
using system_test::Pty;
using system_test::Scratch;
using system_test::Stdio;
using system_test::TraceLines;

const std::string kReport = "\r\nError V at address 12345\r\n";
const std::string kQuestion = "Continue ? (Y/N) ";

struct Answered {
  int status;
  bool continued;
  std::string err;     // handle 2
  std::string screen;  // what the terminal showed: DOS's echo of the keys
};

Answered Ask(const std::string& keys) {
  Scratch s;
  Pty terminal;
  terminal.Type(keys);
  bool continued = false;
  Options options;
  options.terminal = &terminal;
  auto o = s.Run(
      [&](rt::Program& p) {
        p.CallerLocation = 0x12345;
        rt::RunError(p, 'V', true);
        continued = true;
      },
      options);
  return {o.status, continued, o.err, terminal.Screen()};
}

TEST(Question, YesGoesOnAndNoEndsTheRun) {
  for (std::string key : {"Y", "y"}) {
    Answered a = Ask(key);
    EXPECT_EQ(a.status, 0);
    EXPECT_TRUE(a.continued);
    EXPECT_EQ(a.err, kReport + kQuestion + "\r\n");
    EXPECT_EQ(a.screen, key);
  }
  for (std::string key : {"N", "n"}) {
    Answered a = Ask(key);
    EXPECT_EQ(a.status, 255);
    EXPECT_FALSE(a.continued);
    EXPECT_EQ(a.err, kReport + kQuestion);  // nothing after the echoed key
    EXPECT_EQ(a.screen, key);
  }
}

TEST(Question, OtherKeysAreErasedAndControlKeysReadAgainSilently) {
  Answered a = Ask("x7Y");
  EXPECT_TRUE(a.continued);
  EXPECT_EQ(a.err, kReport + kQuestion + "\b \b\b \b\r\n");
  EXPECT_EQ(a.screen, "x7Y");

  a = Ask("\r\t\x1b\x01n");
  EXPECT_EQ(a.status, 255);
  EXPECT_EQ(a.err, kReport + kQuestion);
  EXPECT_EQ(a.screen, "\r\t\x1b\x01n");

  // The question is written once, however long the loop.
  a = Ask("?\r ~N");
  EXPECT_EQ(a.err, kReport + kQuestion + "\b \b\b \b\b \b");
}

TEST(Question, NoQuestionWhenStandardInputOrOutputIsAFileOrAPipe) {
  struct Case {
    const char* what;
    Stdio in, out;
  };
  const Case cases[] = {
      {"input from a file", Stdio::kFile, Stdio::kDevNull},
      {"input from a pipe", Stdio::kPipe, Stdio::kDevNull},
      {"output to a file", Stdio::kDevNull, Stdio::kFile},
      {"output to a pipe", Stdio::kDevNull, Stdio::kPipe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    Options options;
    options.in = c.in;
    options.out = c.out;
    options.input = "Y";
    bool continued = false, noQuestion = false;
    auto o = s.Run(
        [&](rt::Program& p) {
          noQuestion = p.NoContinueQuestion;
          p.CallerLocation = 0x12345;
          rt::RunError(p, 'V', true);
          continued = true;
        },
        options);
    EXPECT_TRUE(noQuestion);
    EXPECT_EQ(o.status, 255);
    EXPECT_FALSE(continued);
    EXPECT_EQ(o.err, kReport);
    EXPECT_TRUE(TraceLines(o.trace, "0100").empty()) << o.trace;
  }
}

TEST(Question, OutputToTheNulDeviceStillAsks) {
  Scratch s;
  Pty terminal;
  terminal.Type("Y");
  Options options;
  options.terminal = &terminal;
  options.terminalOutput = false;
  options.out = Stdio::kDevNull;
  bool continued = false;
  auto o = s.Run(
      [&](rt::Program& p) {
        p.CallerLocation = 0x12345;
        rt::RunError(p, 'V', true);
        continued = true;
      },
      options);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(continued);
  EXPECT_EQ(o.err, kReport + kQuestion + "\r\n");
}

TEST(Question, AfterARefusedOpenIsContinuedTheFileStaysClosed) {
  Scratch s;
  Pty terminal;
  terminal.Type("Y");
  Options options;
  options.terminal = &terminal;
  auto o = s.Run(
      [&](rt::Program& p) {
        rt::Frame frame(p, 4);
        textio::FileVar f{frame.Local(0)};
        system_test::Bind(p, f, "MALVORIN.DAT");
        p.CallerLocation = 0x12345;
        textio::ResetFile(p, f, 0);
        textio::Peek(p, f);
      },
      options);
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(o.err,
            "\r\n DOS error code:  2 File not found\r\n  from function: 3D Open\r\nMALVORIN.DAT"
            "\r\nError D at address 12345\r\n" +
                kQuestion + "\r\n" +
                "\r\nNo reset/rewriteMALVORIN.DAT\r\nError F at address 12345\r\n");
}

TEST(Question, AFatalFailureAsksNothing) {
  Scratch s;
  Pty terminal;
  terminal.Type("Y");
  Options options;
  options.terminal = &terminal;
  auto o = s.Run(
      [&](rt::Program& p) {
        p.CallerLocation = 0x12345;
        rt::RunError(p, 'F', false, "Disc full");
      },
      options);
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(o.err, "\r\nDisc full\r\nError F at address 12345\r\n");
  EXPECT_EQ(terminal.Screen(), "");
}

}  // namespace

namespace {

// The whole screen of an interactive run: standard input, output and error are one terminal,
// and the layer switches it to raw input for each key.
TEST(Question, OnAnInteractiveTerminalTheScreenShowsReportQuestionAndAnswer) {
  support::PtyChild child([] {
    // The terminal itself shows nothing and translates nothing, so the screen is exactly what
    // the run wrote.
    termios mode;
    tcgetattr(0, &mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(0, TCSANOW, &mode);
    Scratch s;
    Options options;
    options.processStdio = true;
    options.configure = [](dos::MachineConfig& c) { c.tracePath.clear(); };
    auto o = s.Run(
        [](rt::Program& p) {
          p.CallerLocation = 0x12345;
          rt::RunError(p, 'V', true);
          textio::Block out(p.memory, p.StdOutput);
          textio::Put(p, out, '!');
          out.Clear(textio::kAtLineEnd);
        },
        options);
    return o.status;
  });
  ASSERT_TRUE(child.WaitForRawMode());
  child.Send("x\r7Y");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(child.Output(), kReport + kQuestion + "x\b \b\r7\b \bY\r\n!\r\n");
}

}  // namespace
