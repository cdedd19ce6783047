// SPDX-License-Identifier: GPL-3.0-or-later
// A full drive: --free gives short counts then 0 with carry clear, and a host disc that is
// really full gives the same at the very write that does not fit, write-behind or not.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "support/layer_fixture.h"

namespace dostest {
namespace {

using FullDiscTest = LayerTest;

TEST_F(FullDiscTest, FreeGivesAShortCountThenZero) {
  config.freeBytes['E'] = 300;
  Run([](support::DosCalls& dos) {
    const uint16_t h = dos.Create("E:OUT").ax;
    const std::string block(128, 'b');
    EXPECT_OK(dos.Write(h, block), 128);
    EXPECT_OK(dos.Write(h, block), 128);
    EXPECT_OK(dos.Write(h, block), 44);
    EXPECT_OK(dos.Write(h, block), 0);
    // The other drives are not limited.
    EXPECT_OK(dos.Write(dos.Create("C:OTHER").ax, block), 128);
  });
  EXPECT_EQ(dir.Read("OUT"), std::string(300, 'b'));
}

TEST_F(FullDiscTest, FreeOfNothing) {
  config.freeBytes['E'] = 0;
  Run([](support::DosCalls& dos) { EXPECT_OK(dos.Write(dos.Create("E:OUT").ax, "x"), 0); });
  EXPECT_EQ(dir.Read("OUT"), "");
}

// How many checks `body` finds wrong, run in a child whose files may hold no more than 1000
// bytes: a write past that fails as on a full disc, which space reservation does not see.
int WrongWithFilesOf1000Bytes(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(std::min(body(), 255));  // a status of 256 would read as none
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A write-back that fails after its 40h was answered (here: the host's file size limit, which
// space reservation does not see) fails the next 40h or the 3Eh of that file.
TEST_F(FullDiscTest, WriteBackThatFailsIsNeverSilent) {
  const int wrong = WrongWithFilesOf1000Bytes([&] {
    int bad = 0;
    Run([&](support::DosCalls& dos) {
      const std::string block(200, 'b');
      const uint16_t a = dos.Create("E:A").ax;
      for (int i = 0; i < 10; ++i) dos.Write(a, block);
      const dos::Registers c = dos.Close(a);
      bad += !(c.carry && c.ax == 29);
      // Written on and on: the 40h that finds the write-back failing says so.
      const uint16_t b = dos.Create("E:B").ax;
      bool failed = false;
      for (int i = 0; i < 1000 && !failed; ++i) {
        const dos::Registers w = dos.Write(b, block);
        failed = w.carry && w.ax == 29;
        bad += !failed && w.ax != 200;
      }
      bad += !failed;
    });
    return bad;
  });
  EXPECT_EQ(wrong, 0);
}

// The write-back fails when a second handle opens the file (each must then see what the other
// wrote, so the buffer goes out): the failure is reported once, at the writer's next 40h or
// at its 3Eh, whichever handle is closed first, and what reached the file is there once.
TEST_F(FullDiscTest, AWriteBackThatFailsForASecondHandleIsReportedOnce) {
  const int wrong = WrongWithFilesOf1000Bytes([&] {
    int bad = 0;
    const struct {
      const char* name;
      bool readerClosedFirst;
      bool writeAfter;
    } cases[] = {{"E:A", true, false}, {"E:B", false, false}, {"E:C", false, true}};
    Run([&](support::DosCalls& dos) {
      for (const auto& c : cases) {
        const uint16_t writer = dos.Create(c.name).ax;
        for (char i = 0; i < 10; ++i) {
          const std::string block(200, static_cast<char>('a' + i));
          bad += dos.Write(writer, block).ax != 200;
        }
        const dos::Registers reader = dos.Open(c.name, 0x40);
        bad += reader.carry;
        int reports = 0;
        if (c.writeAfter) {
          const dos::Registers w = dos.Write(writer, "more");
          reports += w.carry && w.ax == 29;
        }
        if (c.readerClosedFirst) bad += dos.Close(reader.ax).carry;
        const dos::Registers closed = dos.Close(writer);
        reports += closed.carry && closed.ax == 29;
        bad += closed.carry && closed.ax != 29;
        if (!c.readerClosedFirst) bad += dos.Close(reader.ax).carry;
        bad += 10 * (reports != 1);
      }
    });
    for (const auto& c : cases) {
      // Each block at most once, in its place: the file is a start of what was written.
      std::string all;
      for (char i = 0; i < 10; ++i) all += std::string(200, static_cast<char>('a' + i));
      const std::string got = dir.Read(std::string(c.name).substr(2));
      bad += 100 * (got.size() > 1000 || all.compare(0, got.size(), got) != 0);
    }
    return bad;
  });
  EXPECT_EQ(wrong, 0);
}

// A small file system of its own, on which the disc really fills up.
class RealFullDisc : public LayerTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root (CI runs as root)";
    if (mount("catconv-test", small.Path().c_str(), "tmpfs", 0, options) != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    }
    mounted = true;
    config.drives['F'] = small.Path();
  }
  void TearDown() override {
    if (mounted) umount2(small.Path().c_str(), MNT_DETACH);
  }
  // A small file holds no more than its page once the run is over.
  void ExpectSmallFileGivesBack() {
    Run([&](support::DosCalls& dos) {
      const uint16_t h = dos.Create("F:SMALL").ax;
      EXPECT_OK(dos.Write(h, std::string(100, 's')), 100);
      EXPECT_FALSE(dos.Close(h).carry);
    });
    struct stat st {};
    ASSERT_EQ(stat(small.Path("SMALL").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 100);
    EXPECT_LE(st.st_blocks * 512, 4096);
  }
  const char* options = "size=256k";
  support::TempDir small;
  bool mounted = false;
};

// Room for files long enough that space is held ahead of them in extents of a MiB and more.
class LargerFullDisc : public RealFullDisc {
 protected:
  LargerFullDisc() { options = "size=3m"; }
};

// Writes `block` to `name` until DOS gives a short count; returns the bytes it counted.
size_t FillWith(support::DosCalls& dos, const char* name, const std::string& block, size_t limit) {
  const dos::Registers c = dos.Create(name);
  EXPECT_FALSE(c.carry);
  size_t total = 0;
  while (total < limit) {
    const dos::Registers w = dos.Write(c.ax, block);
    EXPECT_FALSE(w.carry);
    total += w.ax;
    if (w.carry || w.ax < block.size()) break;
  }
  EXPECT_FALSE(dos.Close(c.ax).carry);
  return total;
}

TEST_F(RealFullDisc, TheWriteThatDoesNotFitIsShortAndEverythingCountedIsThere) {
  std::string block(128, 0);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
  size_t total = 0, calls = 0;
  bool sawShort = false;
  Run([&](support::DosCalls& dos) {
    const dos::Registers c = dos.Create("F:OUT");
    ASSERT_FALSE(c.carry);
    while (calls < 100000) {
      ++calls;
      const dos::Registers w = dos.Write(c.ax, block);
      ASSERT_FALSE(w.carry) << "error " << w.ax << " after " << total << " bytes";
      total += w.ax;
      if (w.ax < 128) {
        sawShort = true;
        break;
      }
    }
    // Nothing more fits, and the close reports no error for what was counted.
    EXPECT_OK(dos.Write(c.ax, block), 0);
    EXPECT_FALSE(dos.Close(c.ax).carry);
  });
  EXPECT_TRUE(sawShort);
  EXPECT_GT(total, 64u * 1024);
  const std::string written = small.Read("OUT");
  ASSERT_EQ(written.size(), total);
  for (size_t i = 0; i < total; ++i) {
    if (written[i] != block[i % 128]) FAIL() << "byte " << i << " differs";
  }
}

// Whether the disc had room for the first extent held ahead of a file (3 MiB) or only for a
// buffer's worth (256 KiB).
TEST_F(RealFullDisc, SpaceHeldForWritingIsGivenBack) {
  ExpectSmallFileGivesBack();
}

TEST_F(LargerFullDisc, SpaceHeldForWritingIsGivenBack) {
  ExpectSmallFileGivesBack();
}

// A file of a MiB gives back all it held ahead; the next one fills the disc to the last page
// before its short count, whatever extents were held ahead of it on the way, and whether or not
// the first one's space was still being given back when the second asked for its own.
TEST_F(LargerFullDisc, SpaceHeldAheadNeverShortensWhatFits) {
  const std::string block(128, 'z');
  size_t first = 0, second = 0;
  struct statvfs empty {};
  Run([&](support::DosCalls& dos) {
    ASSERT_EQ(statvfs(small.Path().c_str(), &empty), 0);
    first = FillWith(dos, "F:FIRST", block, (1u << 20) + 128);
    second = FillWith(dos, "F:SECOND", block, 100u << 20);
  });
  EXPECT_EQ(first, (1u << 20) + 128);
  struct stat st {};
  ASSERT_EQ(stat(small.Path("FIRST").c_str(), &st), 0);
  EXPECT_EQ(static_cast<size_t>(st.st_size), first);
  EXPECT_LE(static_cast<size_t>(st.st_blocks) * 512, first + 4096);
  // Everything that the first file's pages left free went into the second, but for a page at
  // most.
  const size_t page = empty.f_frsize;
  const size_t free = static_cast<size_t>(empty.f_bavail) * page - (first + page - 1) / page * page;
  EXPECT_GT(second + 4096, free);
  EXPECT_LE(second, free);
  ASSERT_EQ(stat(small.Path("SECOND").c_str(), &st), 0);
  EXPECT_EQ(static_cast<size_t>(st.st_size), second);
}

}  // namespace
}  // namespace dostest
