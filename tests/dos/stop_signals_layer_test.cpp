// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT, SIGTERM, SIGHUP and SIGQUIT in the middle of a run: the call after the signal is not
// made, and the run ends as every run does, with status 128 + the signal's number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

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

bool Ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Whether the process sleeps in a read or in a wait for input. Where the host does not show a
// process's system call, a sleep that lasts is taken for it.
bool WaitsForInput(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid) + "/";
  const std::string stat = support::ReadHostFile(proc + "stat");
  const size_t state = stat.rfind(')');
  if (state == std::string::npos || stat.compare(state, 3, ") S") != 0) return false;
  std::istringstream call(support::ReadHostFile(proc + "syscall"));
  long number = -1;
  if (call >> number) return number == SYS_read || number == SYS_ppoll;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return support::ReadHostFile(proc + "stat").compare(state, 3, ") S") == 0;
}

// A read that waits for bytes that do not come (standard input a pipe or a terminal, a FIFO on
// the drive, each held open by a writer that writes nothing), by 3Fh or in the key wait of 01h:
// a stop signal ends the run there. The call is not made and has no line; what was written
// before stays.
TEST_F(StopSignalTest, AReadThatWaitsEndsAtTheSignal) {
  enum class Input { kPipe, kTerminal, kFifo };
  const struct {
    const char* what;
    Input input;
    uint16_t ax;
  } cases[] = {
      {"3Fh of standard input, a pipe", Input::kPipe, 0x3F00},
      {"01h, standard input a pipe", Input::kPipe, 0x0100},
      {"3Fh of standard input, a terminal", Input::kTerminal, 0x3F00},
      {"01h at a terminal", Input::kTerminal, 0x0100},
      {"3Fh of a FIFO on the drive", Input::kFifo, 0x3F00},
  };
  ASSERT_EQ(mkfifo(dir.Path("FIFO").c_str(), 0600), 0);
  // Writers that never write: the reads wait for more, not for an end.
  const int fifoWriter = open(dir.Path("FIFO").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fifoWriter, 0);
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  config.tracePath = cwd.Path("trace");
  for (const auto& c : cases) {
    for (const int sig : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(c.what) + ", " + sigabbrev_np(sig));
      std::remove(dir.Path("COPY").c_str());
      support::PtyChild child([&] {
        dos::MachineConfig mine = config;
        mine.hostStdin = c.input == Input::kPipe ? dup(pipeFds[0]) : 0;
        dos::Machine m(mine);
        return m.Run(support::kTestImage, [&](const dos::EntryState& e) {
          support::DosCalls dos(m, e);
          const uint16_t copy = dos.Create("E:COPY").ax;
          const uint16_t from = c.input == Input::kFifo ? dos.Open("E:FIFO").ax : 0;
          dos.Write(copy, "kept");
          dos.Call(c.ax, from, 128, dos.Data().offset);
          dos.Call(0x4C55);  // the call came back
        });
      });
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!WaitsForInput(child.Pid()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ASSERT_TRUE(WaitsForInput(child.Pid())) << "the run never waited";
      kill(child.Pid(), sig);
      // Should the signal not end the wait, the keys and bytes given here end it, so that the
      // test goes on.
      const auto given = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (!Ended(child.Pid()) && std::chrono::steady_clock::now() < given)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const bool waitedOn = !Ended(child.Pid());
      if (waitedOn) {
        child.Send("x\r\n");
        EXPECT_EQ(write(pipeFds[1], "x", 1), 1);
        EXPECT_EQ(write(fifoWriter, "x", 1), 1);
      }
      EXPECT_FALSE(waitedOn) << "the signal did not end the wait";
      EXPECT_EQ(child.Wait(), 128 + sig);
      EXPECT_EQ(dir.Read("COPY"), "kept");
      const std::string trace = cwd.Read("trace");
      const size_t last = trace.rfind('\n', trace.size() - 2);
      EXPECT_EQ(trace.substr(trace.rfind('\n', last - 1) + 1),
                "4000 handle 5, 4 bytes -> 4\n-- ended by signal " + std::to_string(sig) + " (SIG" +
                    sigabbrev_np(sig) + ")\n")
          << trace;
      // Whatever the guard gave is not left for the next case.
      for (const int fd : {pipeFds[0], fifoWriter}) {
        char drain[16];
        const int flags = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        while (read(fd, drain, sizeof drain) > 0) {
        }
        fcntl(fd, F_SETFL, flags);
      }
    }
  }
  close(fifoWriter);
  close(pipeFds[0]);
  close(pipeFds[1]);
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
