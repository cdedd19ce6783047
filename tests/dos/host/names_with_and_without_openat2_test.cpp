// SPDX-License-Identifier: GPL-3.0-or-later
// Names reach the same files whether the kernel walks them beneath the drive (openat2) or the
// drive walks them itself, part by part: links inside are followed, none leaves its drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include "dos/host/drive_root.h"
#include "support/layer_fixture.h"

namespace dostest {
namespace {

class NamesWithAndWithoutOpenat2 : public LayerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { dos::DriveRoot::RefuseOpenat2(!GetParam()); }
  void TearDown() override { dos::DriveRoot::RefuseOpenat2(false); }
};

TEST_P(NamesWithAndWithoutOpenat2, LinksInsideAreFollowedAndNothingLeavesTheDrive) {
  support::TempDir outside;
  outside.Write("SECRET", "outside");
  dir.Write("REAL/INNER", "found");
  dir.Write("lower.txt", "found");
  ASSERT_EQ(symlink(dir.Path("REAL").c_str(), dir.Path("LINKDIR").c_str()), 0);
  ASSERT_EQ(symlink("REAL/INNER", dir.Path("LINKFILE").c_str()), 0);
  ASSERT_EQ(symlink(outside.Path().c_str(), dir.Path("OUTDIR").c_str()), 0);
  ASSERT_EQ(symlink(outside.Path("SECRET").c_str(), dir.Path("OUTFILE").c_str()), 0);
  ASSERT_EQ(symlink("../", dir.Path("REAL/UP").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent/x", dir.Path("DANGLING").c_str()), 0);
  ASSERT_EQ(symlink("LOOP", dir.Path("LOOP").c_str()), 0);
  ASSERT_EQ(symlink("./REAL/../REAL/.", dir.Path("DOTTED").c_str()), 0);
  // Out of the drive to nothing, whatever lies outside: a folder there or not, absolute or
  // climbing.
  ASSERT_EQ(symlink(outside.Path("MISSING").c_str(), dir.Path("OUTMISS").c_str()), 0);
  ASSERT_EQ(symlink(outside.Path("NODIR/MISSING").c_str(), dir.Path("OUTDEEP").c_str()), 0);
  const std::string outsideName = outside.Path().substr(outside.Path().rfind('/') + 1);
  ASSERT_EQ(symlink(("../" + outsideName + "/SECRET").c_str(), dir.Path("CLIMB").c_str()), 0);
  ASSERT_EQ(symlink(("../" + outsideName + "/MISSING").c_str(), dir.Path("CLIMBMIS").c_str()), 0);
  ASSERT_EQ(symlink("../../nonexistent/x", dir.Path("REAL/CLIMBNO").c_str()), 0);
  // Absolute links in a folder below the top that lead back inside.
  ASSERT_EQ(symlink(dir.Path("REAL/INNER").c_str(), dir.Path("REAL/ABSIN").c_str()), 0);
  ASSERT_EQ(symlink((dir.Path("REAL") + "/../lower.txt").c_str(), dir.Path("REAL/ABSUP").c_str()),
            0);
  ASSERT_EQ(symlink("NOTYET", dir.Path("REAL/INDANGLE").c_str()), 0);
  // Absolute links that enter the drive through another name of its folder, outside it.
  ASSERT_EQ(symlink(dir.Path().c_str(), outside.Path("ALIAS").c_str()), 0);
  ASSERT_EQ(symlink(outside.Path("ALIAS").c_str(), dir.Path("ALIASDIR").c_str()), 0);
  ASSERT_EQ(symlink(outside.Path("ALIAS/NOTYET").c_str(), dir.Path("ALIASNEW").c_str()), 0);
  // Chains of 39 and 41 links where each absolute link passes a link to the drive's top on its
  // way, which counts as any.
  ASSERT_EQ(symlink(".", dir.Path("TOP").c_str()), 0);
  for (int i = 1; i <= 21; ++i) {
    const std::string next = "VIA" + std::to_string(i + 1);
    ASSERT_EQ(symlink(i == 21 ? "lower.txt" : dir.Path("TOP/" + next).c_str(),
                      dir.Path("VIA" + std::to_string(i)).c_str()),
              0);
  }
  // Chains of 40 links, the most a name may pass, and of 41, absolute and relative by turns.
  for (int i = 1; i <= 41; ++i) {
    const std::string next = i == 41 ? "lower.txt" : "HOP" + std::to_string(i + 1);
    ASSERT_EQ(symlink(i % 2 == 0 ? dir.Path(next).c_str() : next.c_str(),
                      dir.Path("HOP" + std::to_string(i)).c_str()),
              0);
  }
  const struct {
    const char* name;
    int openError;    // 0: opens and reads "found"
    int createError;  // 0: creates
  } cases[] = {
      {"E:LOWER.TXT", 0, -1},
      {"E:LINKDIR\\INNER", 0, -1},
      {"E:LINKFILE", 0, -1},
      {"E:REAL\\UP\\REAL\\INNER", 0, -1},
      {"E:OUTDIR\\SECRET", 3, -1},
      {"E:OUTFILE", 3, 3},
      {"E:OUTDIR\\NEW", 3, 3},
      {"E:DANGLING", 3, 3},
      {"E:OUTMISS", 3, 3},
      {"E:OUTDEEP", 3, 3},
      {"E:CLIMB", 3, 3},
      {"E:CLIMBMIS", 3, 3},
      {"E:REAL\\CLIMBNO", 3, 3},
      {"E:REAL\\ABSIN", 0, -1},
      {"E:REAL\\ABSUP", 0, -1},
      {"E:REAL\\INDANGLE", 2, 5},
      {"E:ALIASDIR\\LOWER.TXT", 0, -1},
      {"E:ALIASNEW", 2, 5},
      {"E:HOP2", 0, -1},
      {"E:HOP1", 3, 3},
      {"E:VIA2", 0, -1},
      {"E:VIA1", 3, 3},
      {"E:REAL\\UP\\NEW.DIR", 2, 0},
      {"E:MISSING\\X", 3, 3},
      {"E:LOOP", 3, 3},
      {"E:LOOP\\X", 3, 3},
      {"E:DOTTED\\INNER", 0, -1},
  };
  Run([&](support::DosCalls& dos) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const dos::Registers o = dos.Open(c.name);
      if (c.openError == 0) {
        ASSERT_FALSE(o.carry) << o.ax;
        EXPECT_EQ(dos.Read(o.ax, 100).second, "found");
        dos.Close(o.ax);
      } else {
        EXPECT_DOS_ERROR(o, c.openError);
      }
      if (c.createError < 0) continue;
      const dos::Registers k = dos.Create(c.name);
      if (c.createError == 0) {
        EXPECT_FALSE(k.carry) << k.ax;
        dos.Close(k.ax);
      } else {
        EXPECT_DOS_ERROR(k, c.createError);
      }
    }
  });
  EXPECT_EQ(outside.Read("SECRET"), "outside");
  EXPECT_FALSE(outside.Exists("NEW"));
  EXPECT_TRUE(dir.Exists("NEW.DIR"));
}

// The drive's directory is "cd", and beside it lies "cd22": a path in cd22 begins with the
// drive's path as a string, yet leads outside it.
TEST_P(NamesWithAndWithoutOpenat2, AnAbsoluteLinkToASiblingWhoseNameBeginsWithTheDrivesLeadsOut) {
  support::TempDir top;
  top.Write("cd/INSIDE", "found");
  top.Write("cd22/SECRET", "outside");
  ASSERT_EQ(symlink(top.Path("cd22").c_str(), top.Path("cd/OUTDIR").c_str()), 0);
  ASSERT_EQ(symlink(top.Path("cd22/SECRET").c_str(), top.Path("cd/OUTFILE").c_str()), 0);
  ASSERT_EQ(symlink(top.Path("cd/INSIDE").c_str(), top.Path("cd/INFILE").c_str()), 0);
  config.drives['F'] = top.Path("cd");
  Run([&](support::DosCalls& dos) {
    for (const char* name : {"F:OUTDIR\\SECRET", "F:OUTFILE"}) {
      SCOPED_TRACE(name);
      EXPECT_DOS_ERROR(dos.Open(name), 3);
      EXPECT_DOS_ERROR(dos.Create(name), 3);
    }
    const dos::Registers inside = dos.Open("F:INFILE");
    ASSERT_FALSE(inside.carry) << inside.ax;
    EXPECT_EQ(dos.Read(inside.ax, 100).second, "found");
  });
  EXPECT_EQ(top.Read("cd22/SECRET"), "outside");
}

INSTANTIATE_TEST_SUITE_P(Kernels, NamesWithAndWithoutOpenat2, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openat2" : "Walked"; });

}  // namespace
}  // namespace dostest
