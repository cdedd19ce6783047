// SPDX-License-Identifier: GPL-3.0-or-later
// Handles: open, create, read, write, seek, close and the errors of each.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/layer_fixture.h"

namespace dostest {
namespace {

using FilesTest = LayerTest;

TEST_F(FilesTest, CreateWriteReadBack) {
  Run([&](support::DosCalls& dos) {
    const dos::Registers c = dos.Create("E:\\NEW.TXT");
    EXPECT_OK(c, 5);
    EXPECT_OK(dos.Write(c.ax, "hello, world"), 12);
    EXPECT_FALSE(dos.Close(c.ax).carry);
    EXPECT_EQ(dos.Slurp("E:\\NEW.TXT"), "hello, world");
  });
  EXPECT_EQ(dir.Read("NEW.TXT"), "hello, world");
}

TEST_F(FilesTest, CreateTruncatesAndUsesTheUpperCaseName) {
  dir.Write("OLD.TXT", "old content");
  Run([&](support::DosCalls& dos) {
    const dos::Registers c = dos.Create("E:old.txt");
    EXPECT_FALSE(c.carry);
    dos.Close(c.ax);
    EXPECT_FALSE(dos.Create("E:\\fresh.").carry);
  });
  EXPECT_EQ(dir.Read("OLD.TXT"), "");
  EXPECT_TRUE(dir.Exists("FRESH"));
}

TEST_F(FilesTest, ReadGivesCountsThenZeroAtTheEnd) {
  dir.Write("DATA", std::string(300, 'x'));
  Run([&](support::DosCalls& dos) {
    const dos::Registers o = dos.Open("E:\\DATA");
    ASSERT_FALSE(o.carry);
    EXPECT_OK(dos.Read(o.ax, 128).first, 128);
    EXPECT_OK(dos.Read(o.ax, 128).first, 128);
    EXPECT_OK(dos.Read(o.ax, 128).first, 44);
    EXPECT_OK(dos.Read(o.ax, 128).first, 0);
  });
}

TEST_F(FilesTest, SeekFromStartAndFromEnd) {
  dir.Write("DATA", "0123456789");
  Run([&](support::DosCalls& dos) {
    const uint16_t h = dos.Open("E:\\DATA").ax;
    dos::Registers s = dos.Seek(h, 2, 0);
    EXPECT_OK(s, 10);
    EXPECT_EQ(s.dx, 0);
    EXPECT_EQ(dos.Read(h, 4).second, "");
    EXPECT_OK(dos.Seek(h, 2, -3), 7);
    EXPECT_EQ(dos.Read(h, 4).second, "789");
    EXPECT_OK(dos.Seek(h, 0, 2), 2);
    EXPECT_EQ(dos.Read(h, 3).second, "234");
    s = dos.Seek(h, 0, 0x12345);
    EXPECT_OK(s, 0x2345);
    EXPECT_EQ(s.dx, 0x1);
    EXPECT_DOS_ERROR(dos.Seek(h, 3, 0), 1);
  });
}

TEST_F(FilesTest, SeekAfterWritingSeesTheBytesHeldBack) {
  Run([&](support::DosCalls& dos) {
    const uint16_t h = dos.Create("E:\\OUT").ax;
    dos.Write(h, "abcdef");
    EXPECT_OK(dos.Seek(h, 2, 0), 6);
    EXPECT_OK(dos.Seek(h, 0, 1), 1);
    dos.Write(h, "XY");
    EXPECT_OK(dos.Seek(h, 0, 0), 0);
    EXPECT_EQ(dos.Read(h, 100).second, "aXYdef");
  });
  EXPECT_EQ(dir.Read("OUT"), "aXYdef");
}

// A write of nothing cuts the file at the position: also right after bytes written into the
// middle of it, with the position at the end of what is held back, while the file still ends
// further on.
TEST_F(FilesTest, WriteOfNothingCutsTheFileAtThePosition) {
  struct Case {
    const char* before;   // written first, then the position set 2 bytes in
    const char* written;  // then written there
    const char* after;
  };
  for (const Case& c : {Case{"abcdef", "", "ab"}, Case{"abcdefgh", "XY", "abXY"}}) {
    Run([&](support::DosCalls& dos) {
      const uint16_t h = dos.Create("E:\\OUT").ax;
      dos.Write(h, c.before);
      dos.Seek(h, 0, 2);
      EXPECT_OK(dos.Write(h, c.written), static_cast<uint16_t>(std::string(c.written).size()));
      EXPECT_OK(dos.Write(h, ""), 0);
    });
    EXPECT_EQ(dir.Read("OUT"), c.after) << c.before << " then " << c.written;
  }
}

TEST_F(FilesTest, HandlesAreNumberedFromFiveAndTheLowestFreeIsReused) {
  dir.Write("A", "a");
  Run([&](support::DosCalls& dos) {
    EXPECT_OK(dos.Open("E:A", 0), 5);
    EXPECT_OK(dos.Open("E:A", 0), 6);
    EXPECT_OK(dos.Open("E:A", 0), 7);
    dos.Close(6);
    EXPECT_OK(dos.Open("E:A", 0), 6);
  });
}

TEST_F(FilesTest, TwentyHandlesThenErrorFour) {
  dir.Write("A", "a");
  Run([&](support::DosCalls& dos) {
    for (int i = 5; i < 20; ++i) ASSERT_FALSE(dos.Open("E:A", 0).carry);
    EXPECT_DOS_ERROR(dos.Open("E:A", 0), 4);
    EXPECT_DOS_ERROR(dos.Create("E:B"), 4);
  });
  EXPECT_FALSE(dir.Exists("B"));
}

TEST_F(FilesTest, BadHandlesAreErrorSix) {
  Run([&](support::DosCalls& dos) {
    for (uint16_t h : {5, 19, 20, 0xFFFF}) {
      EXPECT_DOS_ERROR(dos.Read(h, 1).first, 6);
      EXPECT_DOS_ERROR(dos.Write(h, "x"), 6);
      EXPECT_DOS_ERROR(dos.Seek(h, 0, 0), 6);
      EXPECT_DOS_ERROR(dos.Close(h), 6);
      EXPECT_DOS_ERROR(dos.Call(0x4400, h), 6);
    }
  });
}

TEST_F(FilesTest, ClosedHandleIsBad) {
  dir.Write("A", "abc");
  Run([&](support::DosCalls& dos) {
    // Read from first, so that the layer holds bytes of it when it is closed.
    const uint16_t h = dos.Open("E:A").ax;
    EXPECT_EQ(dos.Read(h, 1).second, "a");
    EXPECT_FALSE(dos.Close(h).carry);
    EXPECT_DOS_ERROR(dos.Close(h), 6);
    EXPECT_DOS_ERROR(dos.Read(h, 1).first, 6);
  });
}

TEST_F(FilesTest, WritingAFileOpenedForReadingIsRefused) {
  dir.Write("A", "abc");
  Run([&](support::DosCalls& dos) {
    const uint16_t h = dos.Open("E:A", 0).ax;
    EXPECT_EQ(dos.Read(h, 1).second, "a");
    EXPECT_DOS_ERROR(dos.Write(h, "x"), 5);
  });
  EXPECT_EQ(dir.Read("A"), "abc");
}

TEST_F(FilesTest, AccessBytes) {
  dir.Write("A", "abc");
  Run([&](support::DosCalls& dos) {
    for (uint8_t access : {0x00, 0x10, 0x20, 0x30, 0x40})
      EXPECT_FALSE(dos.Open("E:A", access).carry);
    for (uint8_t access : {0x01, 0x02, 0x08, 0x50, 0x80})
      EXPECT_DOS_ERROR(dos.Open("E:A", access), 12);
  });
}

TEST_F(FilesTest, ReadOnlyDriveRefusesCreateButReads) {
  dir.Write("A", "abc");
  config.readOnly['E'] = true;
  Run([&](support::DosCalls& dos) {
    EXPECT_DOS_ERROR(dos.Create("E:A"), 5);
    EXPECT_DOS_ERROR(dos.Create("E:NEW"), 5);
    EXPECT_EQ(dos.Slurp("E:A"), "abc");
  });
  EXPECT_EQ(dir.Read("A"), "abc");
  EXPECT_FALSE(dir.Exists("NEW"));
}

TEST_F(FilesTest, DirectoryIsNoFile) {
  dir.MakeDir("SUB");
  Run([&](support::DosCalls& dos) {
    EXPECT_DOS_ERROR(dos.Open("E:SUB"), 5);
    EXPECT_DOS_ERROR(dos.Create("E:SUB"), 5);
    EXPECT_DOS_ERROR(dos.Open("E:\\"), 5);
    EXPECT_DOS_ERROR(dos.Open("E:SUB\\.."), 5);
  });
}

TEST_F(FilesTest, HostPermissionIsErrorFive) {
  dir.Write("SECRET", "x");
  chmod(dir.Path("SECRET").c_str(), 0);
  // Root reads every file: the calls are made by a child that gives up root first.
  chmod(dir.Path().c_str(), 0777);
  chmod(cwd.Path().c_str(), 0777);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    int failures = 0;
    Run([&](support::DosCalls& dos) {
      const dos::Registers o = dos.Open("E:SECRET");
      const dos::Registers c = dos.Create("E:SECRET");
      failures = !(o.carry && o.ax == 5) + !(c.carry && c.ax == 5);
    });
    _exit(failures);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3 = could not give up root, else calls not refused";
}

}  // namespace
}  // namespace dostest
