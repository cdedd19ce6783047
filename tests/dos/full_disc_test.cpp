// A full drive: --free gives short counts then 0 with carry clear, and a host disc that is
// really full gives the same at the very write that does not fit, write-behind or not.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "layer_fixture.h"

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

// A write-back that fails after its 40h was answered (here: the host's file size limit, which
// space reservation does not see) fails the next 40h or the 3Eh of that file.
TEST_F(FullDiscTest, WriteBackThatFailsIsNeverSilent) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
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
    _exit(bad);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A small file system of its own, on which the disc really fills up.
class RealFullDisc : public LayerTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root (CI runs as root)";
    if (mount("catconv-test", small.Path().c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    }
    mounted = true;
    config.drives['F'] = small.Path();
  }
  void TearDown() override {
    if (mounted) umount2(small.Path().c_str(), MNT_DETACH);
  }
  support::TempDir small;
  bool mounted = false;
};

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

TEST_F(RealFullDisc, SpaceHeldForWritingIsGivenBackAtTheClose) {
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

}  // namespace
}  // namespace dostest
