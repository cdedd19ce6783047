// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT, SIGTERM, SIGHUP and SIGQUIT in the middle of a run: the call after the signal is not
// made, and the run ends as every run does, with status 128 + the signal's number.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>

#include "dos/machine.h"
#include "support/layer_fixture.h"
#include "support/pty.h"
#include "support/temp_dir.h"

namespace dostest {
namespace {

using StopSignalTest = LayerTest;

bool SameDisposition(int sig, const struct sigaction& before) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now.sa_handler == before.sa_handler;
}

TEST_F(StopSignalTest, TheCallAfterTheSignalIsNotMadeAndEverythingWrittenStays) {
  config.tracePath = cwd.Path("trace");
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    struct sigaction before {};
    sigaction(sig, nullptr, &before);
    bool after = false;
    const support::RunOutput out = Run([&](support::DosCalls& dos) {
      const uint16_t h = dos.Create("E:COPY").ax;
      EXPECT_OK(dos.Write(h, "kept"), 4);
      raise(sig);
      dos.Write(h, "never");
      after = true;
    });
    EXPECT_EQ(out.status, 128 + sig);
    EXPECT_FALSE(after);
    EXPECT_EQ(dir.Read("COPY"), "kept");
    const std::string trace = cwd.Read("trace");
    EXPECT_EQ(trace.substr(trace.find("\n4000") + 1),
              "4000 handle 5, 4 bytes -> 4\n-- ended by signal " + std::to_string(sig) + " (SIG" +
                  sigabbrev_np(sig) + ")\n")
        << trace;
    // After the run the signal does what it did before.
    EXPECT_TRUE(SameDisposition(sig, before));
  }
}

// Files closed one after the other, each with space held ahead that the thread of the
// give-backs is still giving back when the signal comes: the run's end waits for all of it.
TEST_F(StopSignalTest, WhileSpaceIsBeingGivenBackTheEndWaitsForIt) {
  const std::string block(128, 's');
  const support::RunOutput out = Run([&](support::DosCalls& dos) {
    for (int f = 0; f < 12; ++f) {
      const uint16_t h = dos.Create("E:F" + std::to_string(f)).ax;
      for (int i = 0; i < 600; ++i) dos.Write(h, block);
      dos.Close(h);
    }
    raise(SIGTERM);
    dos.Call(0x3000);
  });
  EXPECT_EQ(out.status, 128 + SIGTERM);
  for (int f = 0; f < 12; ++f) {
    struct stat st {};
    ASSERT_EQ(stat(dir.Path("F" + std::to_string(f)).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 600 * 128);
    EXPECT_LE(st.st_blocks * 512, (st.st_size + 4095) / 4096 * 4096) << "F" << f;
  }
}

// A signal that the command was started with ignored (as nohup leaves SIGHUP) stays ignored.
TEST_F(StopSignalTest, AnIgnoredSignalStaysIgnored) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &before);
  bool after = false;
  const support::RunOutput out = Run([&](support::DosCalls& dos) {
    raise(SIGHUP);
    dos.Call(0x3000);
    after = true;
  });
  EXPECT_EQ(out.status, 0);
  EXPECT_TRUE(after);
  EXPECT_TRUE(SameDisposition(SIGHUP, ignore));
  sigaction(SIGHUP, &before, nullptr);
}

// A second signal while the first is handled ends the process at once, by its own default
// action: here while the program still runs, before its next call.
TEST_F(StopSignalTest, ASecondSignalEndsTheProcessAtOnce) {
  support::PtyChild child([&] {
    return support::RunEntry(config,
                             [](dos::Machine&, const dos::EntryState&) {
                               raise(SIGTERM);
                               raise(SIGINT);
                             })
        .status;
  });
  child.Wait();
  EXPECT_EQ(child.Signal(), SIGINT);
}

}  // namespace
}  // namespace dostest
