// SPDX-License-Identifier: GPL-3.0-or-later
// The question "Continue ? (Y/N) " is asked when standard input and standard output are both
// character devices, as DOS decides it; a device that is not a terminal is one too. Its wait
// for a key then ends as the input gives: /dev/null at once with its end, /dev/zero at its
// first NUL byte, which no key gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include "child_run.h"
#include "workspace.h"

namespace faults {
namespace {

TEST(QuestionOnDevices, AskedWhenBothStandardHandlesAreDevicesAndEndedByTheirInput) {
  Workspace ws;
  const std::string question = "Continue ? (Y/N) ";
  const struct {
    const char* in;
    const char* out;  // "": a file
    int status;
    bool asked;
  } cases[] = {
      {"/dev/zero", "/dev/null", 130, true},
      {"/dev/null", "/dev/null", 130, true},
      {"/dev/zero", "", 255, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " to " + (*c.out ? c.out : "a file"));
    Workspace::Case run = ws.NewCase("devices" + std::to_string(n++));
    // A missing malvorin.dat is a failure that may be gone past.
    ASSERT_EQ(unlink((run.current + "/malvorin.dat").c_str()), 0);
    const ChildResult r = RunCatconv(ws.Args(run, {}), run.dir, 20, c.out, c.in);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status);
    const size_t at = r.err.find(question);
    EXPECT_EQ(at != std::string::npos, c.asked) << r.err;
    if (c.asked) {
      EXPECT_EQ(at + question.size(), r.err.size()) << r.err;
    }
    EXPECT_FALSE(ws.Copy(run, 0));
  }
}

}  // namespace
}  // namespace faults
