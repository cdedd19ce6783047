// SPDX-License-Identifier: GPL-3.0-or-later
// Full buffers are written back on a thread of their own while the program goes on. Here the
// writer leaves every write-back to whoever awaits it (writer_thread::HoldForTests), so that
// any look at a file that does not wait for them finds bytes missing, every time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>

#include "dos/host/host_file.h"
#include "dos/host/writer_thread.h"
#include "support/layer_fixture.h"

namespace dostest {
namespace {

class WriteBacksTest : public LayerTest {
 protected:
  void SetUp() override { dos::writer_thread::HoldForTests(true); }
  void TearDown() override { dos::writer_thread::HoldForTests(false); }
};

std::string Pattern(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23 + i / 65536);
  return s;
}

constexpr size_t kWrite = 3000;  // not a divisor of a buffer: writes cross its end

// Writes `data` through `h` in writes of kWrite; how many bytes DOS said it took.
size_t WriteAll(support::DosCalls& dos, uint16_t h, const std::string& data) {
  size_t taken = 0;
  for (size_t at = 0; at < data.size(); at += kWrite) {
    const dos::Registers r = dos.Write(h, data.substr(at, kWrite));
    if (r.carry) break;
    taken += r.ax;
  }
  return taken;
}

// Three buffers filled and more: write-backs in flight whenever the file is looked at.
TEST_F(WriteBacksTest, EveryLookAtTheFileSeesEveryByteWrittenBeforeIt) {
  const std::string data = Pattern(200000);
  const struct {
    const char* look;
    std::function<std::string(support::DosCalls&, uint16_t)> seen;
    std::string expected;
  } cases[] = {
      {"read through the handle that wrote",
       [](support::DosCalls& dos, uint16_t h) {
         std::string got;
         EXPECT_FALSE(dos.Seek(h, 0, 0).carry);
         for (;;) {
           const auto [r, bytes] = dos.Read(h, 3840);
           if (r.carry || bytes.empty()) break;
           got += bytes;
         }
         dos.Close(h);
         return got;
       },
       data},
      {"read through a second handle",
       [](support::DosCalls& dos, uint16_t h) {
         std::string got = dos.Slurp("E:FILE");
         dos.Close(h);
         return got;
       },
       data},
      {"the host's file after the close",
       [this](support::DosCalls& dos, uint16_t h) {
         EXPECT_FALSE(dos.Close(h).carry);
         return dir.Read("FILE");
       },
       data},
      {"the host's file after a truncation",
       [this](support::DosCalls& dos, uint16_t h) {
         EXPECT_FALSE(dos.Seek(h, 0, 70000).carry);
         EXPECT_FALSE(dos.Write(h, "").carry);
         EXPECT_FALSE(dos.Close(h).carry);
         return dir.Read("FILE");
       },
       data.substr(0, 70000)},
  };
  for (const auto& c : cases) {
    Run([&](support::DosCalls& dos) {
      const dos::Registers created = dos.Create("E:FILE");
      ASSERT_FALSE(created.carry);
      ASSERT_EQ(WriteAll(dos, created.ax, data), data.size());
      const std::string seen = c.seen(dos, created.ax);
      EXPECT_EQ(seen.size(), c.expected.size()) << c.look;
      EXPECT_TRUE(seen == c.expected) << c.look;
    });
  }
}

// A stop signal ends the run with write-backs in flight: the file holds exactly what the
// program was told it wrote.
TEST_F(WriteBacksTest, AStopSignalKeepsEveryByteTheProgramWasToldItWrote) {
  const std::string data = Pattern(200000);
  for (const unsigned nth : {23u, 45u, 66u}) {
    config.failures = {{0x40, {}, nth, 5, SIGTERM}};
    size_t told = 0;
    Run([&](support::DosCalls& dos) {
      const dos::Registers created = dos.Create("E:FILE");
      ASSERT_FALSE(created.carry);
      for (size_t at = 0; at < data.size(); at += kWrite)
        told += dos.Write(created.ax, data.substr(at, kWrite)).ax;
    });
    EXPECT_EQ(told, (nth - 1) * kWrite);
    const std::string kept = dir.Read("FILE");
    EXPECT_EQ(kept.size(), told) << nth;
    EXPECT_TRUE(kept == data.substr(0, told)) << nth;
  }
}

// The host refuses a write-back in flight (here: a limit on the size of the process's files,
// which the space reserved ahead does not meet): a later write says so, or the close when the
// program writes no more, and the file holds a start of what was written.
TEST_F(WriteBacksTest, AWriteBackThatFailsIsReportedByALaterWriteOrTheClose) {
  const std::string data = Pattern(400000);
  constexpr rlim_t kLimit = 100000;  // in the second buffer
  for (const bool writeOn : {true, false}) {
    const pid_t child = fork();
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{kLimit, kLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
      int wrong = 0;
      Run([&](support::DosCalls& dos) {
        const uint16_t h = dos.Create("E:FILE").ax;
        bool reported = false;
        // Closed with the second buffer just handed over, nothing after it in the third.
        const size_t end = writeOn ? data.size() : 2 * dos::HostFile::kBufferBytes;
        for (size_t at = 0; at < end && !reported; at += kWrite) {
          const size_t count = std::min(kWrite, end - at);
          const dos::Registers w = dos.Write(h, data.substr(at, count));
          reported = w.carry && w.ax == 29;
          wrong += !reported && (w.carry || w.ax != count);
        }
        wrong += 10 * (reported != writeOn);
        const dos::Registers closed = dos.Close(h);
        if (!writeOn) wrong += 20 * !(closed.carry && closed.ax == 29);
      });
      const std::string kept = dir.Read("FILE");
      wrong += 100 * (kept.size() > kLimit || data.compare(0, kept.size(), kept) != 0);
      _exit(std::min(wrong, 255));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << (writeOn ? "written on" : "closed");
  }
}

// The threads of the process as the host counts them.
size_t Threads() {
  size_t n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)task;
    ++n;
  }
  return n;
}

// A run whose files fill no buffer starts no thread; the first file that fills one starts the
// writer. In a forked child, which has none of its parent's threads.
TEST_F(WriteBacksTest, OnlyAFileThatFillsItsBufferStartsTheWriter) {
  const pid_t child = fork();
  if (child == 0) {
    int wrong = 0;
    Run([&](support::DosCalls& dos) {
      const uint16_t small = dos.Create("E:A").ax;
      WriteAll(dos, small, Pattern(5 * kWrite));
      wrong += Threads() != 1;
      dos.Close(small);  // gives back the space held past its end, on a thread of its own
      const size_t before = Threads();
      const uint16_t h = dos.Create("E:C").ax;
      WriteAll(dos, h, Pattern(dos::HostFile::kBufferBytes + kWrite));
      wrong += 2 * (Threads() != before + 1);
      dos.Close(h);
    });
    _exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a thread before any buffer filled, 2: no writer after";
}

// No thread can be had (here: the address space leaves no room for a thread's stack): every
// full buffer is written back by the program itself, and the file holds every byte.
TEST_F(WriteBacksTest, WithoutAThreadTheProgramWritesItsBuffersBackItself) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs an address space without a limit";
#endif
  const std::string data = Pattern(400000);
  constexpr int kNoLimit = 99;
  const pid_t child = fork();
  if (child == 0) {
    dos::writer_thread::HoldForTests(false);
    size_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    // Room for the buffers, none for a stack of the usual 8 MiB.
    const rlim_t most = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (6u << 20);
    const rlimit limit{most, most};
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(kNoLimit);
    // The stacks of the parent's threads, which the child may take again without the host,
    // taken by threads that wait for ever, until no further thread can be had.
    bool refused = false;
    for (int n = 0; n < 100 && !refused; ++n) {
      try {
        std::thread([] {
          for (;;) pause();
        }).detach();
      } catch (const std::system_error&) {
        refused = true;
      }
    }
    if (!refused) _exit(kNoLimit);
    const size_t threads = Threads();
    int wrong = 0;
    Run([&](support::DosCalls& dos) {
      const uint16_t h = dos.Create("E:FILE").ax;
      wrong += WriteAll(dos, h, data) != data.size();
      wrong += 2 * dos.Close(h).carry;
    });
    wrong += 4 * (Threads() != threads);
    wrong += 8 * (dir.Read("FILE") != data);
    _exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoLimit) GTEST_SKIP() << "no limit here keeps a thread from starting";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: a write refused, 2: the close refused, 4: a thread started, 8: bytes lost";
}

}  // namespace
}  // namespace dostest
