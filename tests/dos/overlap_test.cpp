// The host's reads and writes on the machine's worker: whatever the worker meets shows at the
// very call it would have shown at without it, and nothing the worker still holds escapes a
// seek or a close.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "layer_fixture.h"

namespace dostest {
namespace {

using OverlapTest = BothWays;
INSTANTIATE_TEST_SUITE_P(Ways, OverlapTest, ::testing::Bool(), WayName);

constexpr uint32_t kBuffer = 64 * 1024;

// Our own memory, read as a file: the bytes of a mapping and then a host read error (EIO)
// where the mapping ends. The mapping lies below 4 GiB, where a DOS position reaches, and ends
// at a page (`readable` is a whole number of pages).
class MemoryFile {
 public:
  explicit MemoryFile(size_t readable) : readable_(readable) {
    const size_t whole = readable + 2 * kBuffer;
    for (uintptr_t at = 0x30000000; at < 0xF0000000 && base_ == nullptr; at += 0x10000000) {
      void* p = mmap(reinterpret_cast<void*>(at), whole, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
      if (p == MAP_FAILED) continue;
      if (p != reinterpret_cast<void*>(at)) {
        munmap(p, whole);
        continue;
      }
      base_ = static_cast<uint8_t*>(p);
    }
    if (base_ == nullptr) return;
    for (size_t i = 0; i < readable; ++i) base_[i] = static_cast<uint8_t>(i * 7 % 253);
    munmap(base_ + readable, whole - readable);
  }
  ~MemoryFile() {
    if (base_ != nullptr) munmap(base_, readable_);
  }
  bool Ok() const { return base_ != nullptr; }
  uint32_t Position() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base_)); }
  std::string Bytes(size_t from, size_t n) const {
    return std::string(reinterpret_cast<const char*>(base_) + from, n);
  }

 private:
  size_t readable_;
  uint8_t* base_ = nullptr;
};

// Reads of `count` from where the readable bytes start: full counts, then what is left, then
// error 30 (not the end of the file) for every read after, as the host read keeps failing.
// The buffer past the first is read ahead by the worker, so that is where the error is met.
TEST_P(OverlapTest, AReadErrorShowsAtTheReadThatMeetsIt) {
  struct Case {
    size_t readable;
    uint16_t count;
  };
  for (const Case& c : {Case{kBuffer, 128}, Case{2 * kBuffer, 128}, Case{kBuffer + 4096, 128},
                        Case{kBuffer + 4096, 3000}, Case{3 * kBuffer + 8192, 3000}}) {
    MemoryFile mem(c.readable);
    if (!mem.Ok()) GTEST_SKIP() << "no room for a mapping below 4 GiB";
    config.drives['P'] = "/proc/self";
    bool opened = true;
    Run([&](support::DosCalls& dos) {
      const dos::Registers o = dos.Open("P:MEM");
      if (o.carry) {
        opened = false;
        return;
      }
      const dos::Registers p = dos.Seek(o.ax, 0, static_cast<int32_t>(mem.Position()));
      ASSERT_EQ((uint32_t{p.dx} << 16) | p.ax, mem.Position());
      size_t at = 0;
      while (at + c.count <= c.readable) {
        const auto [r, bytes] = dos.Read(o.ax, c.count);
        ASSERT_FALSE(r.carry) << c.readable << " at " << at;
        ASSERT_TRUE(bytes == mem.Bytes(at, c.count)) << c.readable << " at " << at;
        at += c.count;
      }
      if (at < c.readable) {
        const auto [r, bytes] = dos.Read(o.ax, c.count);
        EXPECT_FALSE(r.carry);
        EXPECT_TRUE(bytes == mem.Bytes(at, c.readable - at)) << c.readable;
      }
      for (int i = 0; i < 2; ++i) EXPECT_DOS_ERROR(dos.Read(o.ax, c.count).first, 30);
      EXPECT_FALSE(dos.Close(o.ax).carry);
    });
    if (!opened) GTEST_SKIP() << "our own memory cannot be read as a file here";
  }
}

// Each case in a child, whose file size limit (which space reservation does not see) makes the
// write of the first buffer fail part way: a 40h after it or the 3Eh of the file says 29, and
// every call before that one was answered in full.
TEST_P(OverlapTest, AFailedWriteBehindIsReportedAtAWriteOrTheClose) {
  enum class Then { kClose, kSeekThenClose, kWriteOn };
  struct Case {
    uint32_t written;  // in 128-byte writes, before `then`
    Then then;
  };
  for (const Case& c : {Case{kBuffer, Then::kClose}, Case{kBuffer + 128, Then::kClose},
                        Case{kBuffer, Then::kSeekThenClose}, Case{2 * kBuffer, Then::kClose},
                        Case{kBuffer, Then::kWriteOn}}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{5000, 5000};
      setrlimit(RLIMIT_FSIZE, &limit);
      int status = 0;
      // 1: a call failed with another code, or a write was answered short; 2: no call reported
      // the failure.
      Run([&](support::DosCalls& dos) {
        const std::string block(128, 'w');
        const uint16_t h = dos.Create("E:OUT").ax;
        bool reported = false;
        auto see = [&](const dos::Registers& r, bool isWrite) {
          if (r.carry) {
            if (r.ax != 29 && status == 0) status = 1;
            reported = true;
          } else if (isWrite && r.ax != 128 && status == 0) {
            status = 1;
          }
        };
        for (uint32_t n = 0; n < c.written && !reported; n += 128) see(dos.Write(h, block), true);
        if (c.then == Then::kSeekThenClose && dos.Seek(h, 2, 0).carry) status = 1;
        for (int i = 0; c.then == Then::kWriteOn && i < 2000 && !reported; ++i) {
          see(dos.Write(h, block), true);
        }
        see(dos.Close(h), false);
        if (!reported && status == 0) status = 2;
      });
      _exit(status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.written << " then " << static_cast<int>(c.then);
  }
}

// Right after the 40h that hands a full buffer over, while its write is likely still under way:
// a 42h from the end counts it, a read after a seek back finds it, and a 3Eh leaves all of it
// on the host. Repeated, so that the worker is caught in the middle more than once.
TEST_P(OverlapTest, SeeksReadsAndClosesFindTheBytesStillBeingWritten) {
  std::string model;
  for (uint32_t i = 0; i < kBuffer + 128; ++i) model += static_cast<char>('a' + i * 13 % 26);
  Run([&](support::DosCalls& dos) {
    for (int round = 0; round < 40; ++round) {
      const uint16_t h = dos.Create("E:OUT").ax;
      for (uint32_t at = 0; at < kBuffer; at += 128) {
        ASSERT_EQ(dos.Write(h, model.substr(at, 128)).ax, 128);
      }
      if (round % 2 == 0) {
        const dos::Registers end = dos.Seek(h, 2, 0);
        ASSERT_EQ((uint32_t{end.dx} << 16) | end.ax, kBuffer) << round;
        ASSERT_EQ(dos.Write(h, model.substr(kBuffer, 128)).ax, 128);
        dos.Seek(h, 0, 65000);
        const auto [r, bytes] = dos.Read(h, 600);
        ASSERT_TRUE(bytes == model.substr(65000, 600)) << round;
      }
      ASSERT_FALSE(dos.Close(h).carry);
      const std::string expected = round % 2 == 0 ? model : model.substr(0, kBuffer);
      ASSERT_TRUE(dir.Read("OUT") == expected) << round;
    }
  });
}

}  // namespace
}  // namespace dostest
