// SPDX-License-Identifier: GPL-3.0-or-later
// The sharing rule: a create of a file open through another handle, and an open with access
// 20h of a file open for writing, are refused with error 5 and touch nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/layer_fixture.h"

namespace dostest {
namespace {

using SharingTest = LayerTest;

TEST_F(SharingTest, CreateOfAFileOpenForReadingIsRefused) {
  dir.Write("CAT.DIR", "keep me");
  Run([&](support::DosCalls& dos) {
    for (uint8_t access : {0x00, 0x20}) {
      const uint16_t h = dos.Open("E:CAT.DIR", access).ax;
      EXPECT_DOS_ERROR(dos.Create("E:\\cat.dir"), 5);
      dos.Close(h);
    }
    EXPECT_FALSE(dos.Create("E:CAT.DIR").carry);  // nothing holds it any more
  });
  EXPECT_EQ(dir.Read("CAT.DIR"), "");
}

TEST_F(SharingTest, CreateOfAFileBeingWrittenIsRefused) {
  Run([&](support::DosCalls& dos) {
    const uint16_t h = dos.Create("E:OUT").ax;
    dos.Write(h, "first");
    EXPECT_DOS_ERROR(dos.Create("E:OUT"), 5);
  });
  EXPECT_EQ(dir.Read("OUT"), "first");
}

TEST_F(SharingTest, DenyWriteOpenOfAFileBeingWrittenIsRefused) {
  Run([&](support::DosCalls& dos) {
    const uint16_t w = dos.Create("E:OUT").ax;
    dos.Write(w, "abc");
    EXPECT_DOS_ERROR(dos.Open("E:OUT", 0x20), 5);
    EXPECT_DOS_ERROR(dos.Open("E:OUT", 0x10), 5);
    // Compatibility access may read it, and sees what was written so far.
    const dos::Registers r = dos.Open("E:OUT", 0x00);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(dos.Read(r.ax, 10).second, "abc");
    dos.Write(w, "def");
    EXPECT_EQ(dos.Read(r.ax, 10).second, "def");
  });
  EXPECT_EQ(dir.Read("OUT"), "abcdef");
}

TEST_F(SharingTest, TheSameFileUnderAnotherNameOrDriveIsTheSameFile) {
  dir.Write("CAT.DIR", "keep me");
  config.drives['F'] = dir.Path();
  ASSERT_EQ(link(dir.Path("CAT.DIR").c_str(), dir.Path("OTHER").c_str()), 0);
  Run([&](support::DosCalls& dos) {
    dos.Open("E:CAT.DIR", 0x20);
    EXPECT_DOS_ERROR(dos.Create("F:CAT.DIR"), 5);
    EXPECT_DOS_ERROR(dos.Create("E:OTHER"), 5);
  });
  EXPECT_EQ(dir.Read("CAT.DIR"), "keep me");
}

TEST_F(SharingTest, StandardOutputRedirectedToAFileCountsAsOpen) {
  // A run whose output goes to the very file it would create must not empty it.
  dir.Write("A.DIR", "keep me");
  const int fd = open(dir.Path("A.DIR").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  dos::MachineConfig c = config;
  c.hostStdin = open("/dev/null", O_RDONLY);
  c.hostStdout = fd;
  c.hostStderr = fd;
  {
    dos::Machine m(c);
    m.Run(support::kTestImage, [&](const dos::EntryState& e) {
      support::DosCalls dos(m, e);
      EXPECT_DOS_ERROR(dos.Create("E:A.DIR"), 5);
      EXPECT_DOS_ERROR(dos.Open("E:A.DIR", 0x20), 5);
    });
  }
  close(fd);
  close(c.hostStdin);
  EXPECT_EQ(dir.Read("A.DIR"), "keep me");
}

}  // namespace
}  // namespace dostest
