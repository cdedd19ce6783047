// SPDX-License-Identifier: GPL-3.0-or-later
// How DOS names find host files: per part, A-Z without case, "." and "..", links, and never
// outside the drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/layer_fixture.h"

namespace dostest {
namespace {

using NamesTest = LayerTest;

struct NameCase {
  const char* name;
  int error;  // 0: opens and reads "found"
};

TEST_F(NamesTest, ResolvesOrRefuses) {
  dir.Write("SUB/DEEP/FILE.TXT", "found");
  dir.Write("SUB/X", "found");
  dir.Write("lower.txt", "found");
  dir.Write("NOEXT", "found");
  const NameCase cases[] = {
      {"E:\\SUB\\DEEP\\FILE.TXT", 0},
      {"E:SUB\\DEEP\\FILE.TXT", 0},
      {"E:/SUB/DEEP/FILE.TXT", 0},
      {"e:/sub/deep\\file.txt", 0},  // not the host's name: found part by part
      {"e:\\sub\\deep\\file.txt", 0},
      {"E:\\LOWER.TXT", 0},
      {"E:NOEXT.", 0},
      {"E:.\\SUB\\.\\X", 0},
      {"E:SUB\\DEEP\\..\\X", 0},
      {"E:SUB\\..\\SUB\\X", 0},
      {"E:\\MISSING", 2},
      {"E:\\SUB\\MISSING", 2},
      {"E:\\NODIR\\X", 3},
      {"E:\\NODIR\\..\\NOEXT", 3},
      {"E:\\NOEXT\\X", 3},  // a file is no directory
      {"E:..\\X", 3},
      {"E:\\..", 3},
      {"E:SUB\\..\\..\\SUB\\X", 3},
      {"E:SUB\\...\\SUB\\X", 3},  // "..." is ".." with an empty extension: no entry
      {"E:...\\X", 3},
      {"E:SUB\\...", 2},
      {"E:SUB\\\\X", 3},
      {"E:SUB\\", 3},
      {"Q:\\X", 3},
      {"", 2},
  };
  Run([&](support::DosCalls& dos) {
    for (const NameCase& c : cases) {
      SCOPED_TRACE(c.name);
      const dos::Registers o = dos.Open(c.name);
      if (c.error == 0) {
        ASSERT_FALSE(o.carry) << o.ax;
        EXPECT_EQ(dos.Read(o.ax, 100).second, "found");
        dos.Close(o.ax);
      } else {
        EXPECT_DOS_ERROR(o, c.error);
      }
    }
  });
}

TEST_F(NamesTest, ExactMatchWinsElseFirstInByteOrder) {
  dir.Write("ABC", "upper");
  dir.Write("abc", "lower");
  dir.Write("aBd", "second");
  dir.Write("Abd", "first");
  Run([&](support::DosCalls& dos) {
    EXPECT_EQ(dos.Slurp("E:ABC"), "upper");
    EXPECT_EQ(dos.Slurp("E:abc"), "lower");
    EXPECT_EQ(dos.Slurp("E:ABD"), "first");
  });
}

TEST_F(NamesTest, OnTheWayOnlyDirectoriesCount) {
  dir.Write("foo", "the file");
  dir.Write("FOO/IN", "inner");
  Run([&](support::DosCalls& dos) {
    EXPECT_EQ(dos.Slurp("E:FOO\\IN"), "inner");
    // The exact match "foo" is a file: the path goes on through the other match.
    EXPECT_EQ(dos.Slurp("E:foo\\IN"), "inner");
    EXPECT_EQ(dos.Slurp("E:foo"), "the file");
  });
}

TEST_F(NamesTest, BytesAbove127MatchOnlyThemselves) {
  dir.Write("\xE9T\xC9", "found");
  Run([&](support::DosCalls& dos) {
    EXPECT_EQ(dos.Slurp("E:\xE9t\xC9"), "found");
    EXPECT_DOS_ERROR(dos.Open("E:\xC9T\xC9"), 2);
  });
}

TEST_F(NamesTest, CurrentDriveIsC) {
  cwd.Write("HERE", "found");
  Run([&](support::DosCalls& dos) {
    EXPECT_EQ(dos.Slurp("HERE"), "found");
    EXPECT_EQ(dos.Slurp("C:\\HERE"), "found");
    EXPECT_EQ(dos.Slurp("c:here"), "found");
  });
}

TEST_F(NamesTest, LinksInsideAreFollowedLinksOutAreErrorThree) {
  support::TempDir outside;
  outside.Write("SECRET", "outside");
  dir.Write("REAL/INNER", "found");
  ASSERT_EQ(symlink(dir.Path("REAL").c_str(), dir.Path("LINKDIR").c_str()), 0);
  ASSERT_EQ(symlink("REAL/INNER", dir.Path("LINKFILE").c_str()), 0);
  ASSERT_EQ(symlink(outside.Path().c_str(), dir.Path("OUTDIR").c_str()), 0);
  ASSERT_EQ(symlink(outside.Path("SECRET").c_str(), dir.Path("OUTFILE").c_str()), 0);
  ASSERT_EQ(symlink("../", dir.Path("REAL/UP").c_str()), 0);  // back to the root: inside
  ASSERT_EQ(symlink("/nonexistent/x", dir.Path("DANGLING").c_str()), 0);  // out, to nothing
  Run([&](support::DosCalls& dos) {
    EXPECT_EQ(dos.Slurp("E:LINKDIR\\INNER"), "found");
    EXPECT_EQ(dos.Slurp("E:LINKFILE"), "found");
    EXPECT_EQ(dos.Slurp("E:REAL\\UP\\REAL\\INNER"), "found");
    EXPECT_DOS_ERROR(dos.Open("E:OUTDIR\\SECRET"), 3);
    EXPECT_DOS_ERROR(dos.Open("E:OUTFILE"), 3);
    EXPECT_DOS_ERROR(dos.Create("E:OUTFILE"), 3);
    EXPECT_DOS_ERROR(dos.Create("E:OUTDIR\\NEW"), 3);
    EXPECT_DOS_ERROR(dos.Open("E:DANGLING"), 3);
    EXPECT_DOS_ERROR(dos.Create("E:DANGLING"), 3);
  });
  EXPECT_EQ(outside.Read("SECRET"), "outside");
  EXPECT_FALSE(outside.Exists("NEW"));
}

TEST_F(NamesTest, DriveGivenThroughALinkWorks) {
  support::TempDir links;
  dir.Write("A", "found");
  ASSERT_EQ(symlink(dir.Path().c_str(), links.Path("drive").c_str()), 0);
  config.drives['F'] = links.Path("drive");
  Run([&](support::DosCalls& dos) { EXPECT_EQ(dos.Slurp("F:A"), "found"); });
}

TEST_F(NamesTest, CreateInASubdirectoryUsesTheExistingEntry) {
  dir.MakeDir("Out");
  Run([&](support::DosCalls& dos) {
    EXPECT_FALSE(dos.Create("E:\\OUT\\new.dir").carry);
    EXPECT_DOS_ERROR(dos.Create("E:\\NONE\\NEW.DIR"), 3);
  });
  EXPECT_TRUE(dir.Exists("Out/NEW.DIR"));
}

}  // namespace
}  // namespace dostest
