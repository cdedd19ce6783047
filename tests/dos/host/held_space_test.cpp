// SPDX-License-Identifier: GPL-3.0-or-later
// Space held ahead of a file is given back behind its close. Whatever is done with the file at
// once afterwards sees it as DOS left it, and by the end of the run nothing is held past any
// file's end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/layer_fixture.h"

namespace dostest {
namespace {

using HeldSpaceTest = LayerTest;

// A copy written long, closed, and at once created again and written short: the give-back of
// the long one's space must not bring its length back over the short one.
TEST_F(HeldSpaceTest, AFileCreatedAgainAtOnceKeepsOnlyItsNewBytes) {
  const std::string block(128, 'L');
  for (int round = 0; round < 100; ++round) {
    const std::string shortText = "short " + std::to_string(round);
    Run([&](support::DosCalls& dos) {
      const uint16_t a = dos.Create("E:COPY").ax;
      for (int i = 0; i < 2500; ++i) dos.Write(a, block);  // 320,000 bytes, 1 MiB held
      EXPECT_FALSE(dos.Close(a).carry);
      const uint16_t b = dos.Create("E:COPY").ax;
      EXPECT_OK(dos.Write(b, shortText), shortText.size());
      EXPECT_FALSE(dos.Close(b).carry);
      // And read at once: the bytes of the short one, then the end.
      EXPECT_EQ(dos.Slurp("E:COPY"), shortText);
    });
    ASSERT_EQ(dir.Read("COPY"), shortText) << "round " << round;
  }
}

// Many files closed one after the other, each with space held ahead: when the run is over, none
// holds more than the pages of its bytes.
TEST_F(HeldSpaceTest, NothingIsHeldPastAnyEndWhenTheRunIsOver) {
  const std::string block(128, 'x');
  Run([&](support::DosCalls& dos) {
    for (int f = 0; f < 20; ++f) {
      const uint16_t h = dos.Create("E:F" + std::to_string(f)).ax;
      for (int i = 0; i < 100 * (f + 1); ++i) dos.Write(h, block);
      EXPECT_FALSE(dos.Close(h).carry);
    }
  });
  for (int f = 0; f < 20; ++f) {
    struct stat st {};
    ASSERT_EQ(stat(dir.Path("F" + std::to_string(f)).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 12800 * (f + 1));
    EXPECT_LE(st.st_blocks * 512, (st.st_size + 4095) / 4096 * 4096) << "F" << f;
  }
}

// A child forked after the worker has started gives space back as its parent does: it does
// not wait for the parent's worker, which it has not got (it did, at one fork in a few).
TEST_F(HeldSpaceTest, AChildOfAForkGivesSpaceBackOfItsOwn) {
  const auto writeAndClose = [&] {
    Run([&](support::DosCalls& dos) {
      for (int f = 0; f < 3; ++f) {
        const uint16_t h = dos.Create("E:BIG" + std::to_string(f)).ax;
        for (int i = 0; i < 100; ++i) dos.Write(h, std::string(128, 'b'));
        EXPECT_FALSE(dos.Close(h).carry);
      }
    });
  };
  writeAndClose();
  usleep(10000);  // the worker waits for work again
  for (int round = 0; round < 10; ++round) {
    const pid_t child = fork();
    if (child == 0) {
      writeAndClose();
      _exit(0);
    }
    int status = 0;
    pid_t ended = 0;
    for (int ms = 0; ms < 5000 && ended == 0; ++ms) {
      ended = waitpid(child, &status, WNOHANG);
      if (ended == 0) usleep(1000);
    }
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    ASSERT_EQ(ended, child) << "the child hangs, round " << round;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

// The signals the host sends the command reach the thread that runs the program: the thread
// that gives space back takes none of them.
TEST_F(HeldSpaceTest, OnlyTheProgramsThreadTakesSignals) {
  Run([&](support::DosCalls& dos) {
    const uint16_t h = dos.Create("E:BIG").ax;
    for (int i = 0; i < 100; ++i) dos.Write(h, std::string(128, 'b'));
    EXPECT_FALSE(dos.Close(h).carry);
  });
  int others = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == std::to_string(getpid())) continue;
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigBlk:", 0) != 0) continue;
      const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
      for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGPIPE, SIGXFSZ}) {
        EXPECT_NE(blocked & (1ull << (sig - 1)), 0u) << "signal " << sig << ", " << line;
      }
      ++others;
    }
  }
  EXPECT_GE(others, 1);  // the worker, started by the close above or an earlier test
}

}  // namespace
}  // namespace dostest
