// SPDX-License-Identifier: GPL-3.0-or-later
// Another program changes a drive's directories between two of the program's own lookups: each
// lookup sees the directory as it is at that moment, whether the layer keeps an index of it
// under a watch or, where no watch can be had, lists it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "dos/host/watched_indexes.h"
#include "support/layer_fixture.h"

namespace dostest {
namespace {

namespace fs = std::filesystem;

// The names in a host directory.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

class NamesChangedByHost : public LayerTest, public ::testing::WithParamInterface<bool> {
 protected:
  // A directory is watched from its first lookup, not once its listings have cost more.
  void SetUp() override {
    dos::WatchedIndexes::RefuseWatches(!GetParam());
    dos::WatchedIndexes::SetListingBudget(0);
  }
  void TearDown() override {
    dos::WatchedIndexes::RefuseWatches(false);
    dos::WatchedIndexes::SetListingBudget(dos::WatchedIndexes::kListingBudget);
  }
};

TEST_P(NamesChangedByHost, ACaseVariantMadeByTheHostIsTheFileCreated) {
  dir.MakeDir("SUB");
  Run([&](support::DosCalls& dos) {
    // Both directories have been looked at, and hold no A.DIR.
    EXPECT_DOS_ERROR(dos.Open("E:A.DIR"), 2);
    EXPECT_DOS_ERROR(dos.Open("E:SUB\\A.DIR"), 2);
    dir.Write("a.dir", "the host's");
    dir.Write("SUB/a.Dir", "the host's");
    for (const char* name : {"E:A.DIR", "E:SUB\\A.DIR"}) {
      const dos::Registers c = dos.Create(name);
      ASSERT_FALSE(c.carry) << name;
      EXPECT_OK(dos.Write(c.ax, "ours"), 4);
      dos.Close(c.ax);
    }
  });
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"SUB", "a.dir"}));
  EXPECT_EQ(Names(dir.Path("SUB")), (std::set<std::string>{"a.Dir"}));
  EXPECT_EQ(dir.Read("a.dir"), "ours");
  EXPECT_EQ(dir.Read("SUB/a.Dir"), "ours");
}

TEST_P(NamesChangedByHost, AnEntryRemovedByTheHostIsNotFound) {
  dir.Write("GONE.DIR", "exact");
  dir.Write("gone.dir", "variant");
  dir.Write("SUB/GONE.DIR", "x");
  Run([&](support::DosCalls& dos) {
    EXPECT_EQ(dos.Slurp("E:GONE.DIR"), "exact");
    EXPECT_EQ(dos.Slurp("E:SUB\\GONE.DIR"), "x");
    // The exact match gone, the variant is the one meant.
    ASSERT_EQ(unlink(dir.Path("GONE.DIR").c_str()), 0);
    EXPECT_EQ(dos.Slurp("E:GONE.DIR"), "variant");
    ASSERT_EQ(unlink(dir.Path("gone.dir").c_str()), 0);
    ASSERT_EQ(unlink(dir.Path("SUB/GONE.DIR").c_str()), 0);
    EXPECT_DOS_ERROR(dos.Open("E:GONE.DIR"), 2);
    EXPECT_DOS_ERROR(dos.Open("E:SUB\\GONE.DIR"), 2);
    // And a create makes it anew, under the name DOS gives it.
    const dos::Registers c = dos.Create("E:gone.dir");
    ASSERT_FALSE(c.carry);
    dos.Close(c.ax);
  });
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"SUB", "GONE.DIR"}));
}

TEST_P(NamesChangedByHost, AnEntryRenamedByTheHostIsFoundUnderItsNewName) {
  dir.Write("OLD.DIR", "old");
  dir.Write("Other.dir", "other");
  Run([&](support::DosCalls& dos) {
    EXPECT_EQ(dos.Slurp("E:OLD.DIR"), "old");
    EXPECT_EQ(dos.Slurp("E:OTHER.DIR"), "other");
    ASSERT_EQ(rename(dir.Path("OLD.DIR").c_str(), dir.Path("new.dir").c_str()), 0);
    // Moved over an entry that existed: the name stays, with the other file.
    ASSERT_EQ(rename(dir.Path("new.dir").c_str(), dir.Path("Other.dir").c_str()), 0);
    EXPECT_DOS_ERROR(dos.Open("E:OLD.DIR"), 2);
    EXPECT_DOS_ERROR(dos.Open("E:NEW.DIR"), 2);
    EXPECT_EQ(dos.Slurp("E:OTHER.DIR"), "old");
    ASSERT_EQ(rename(dir.Path("Other.dir").c_str(), dir.Path("NEW.DIR").c_str()), 0);
    EXPECT_DOS_ERROR(dos.Open("E:OTHER.DIR"), 2);
    EXPECT_EQ(dos.Slurp("E:new.dir"), "old");
  });
}

// The directory itself moved away and another made in its place: names are found in the new one.
TEST_P(NamesChangedByHost, ADirectoryReplacedByTheHostIsLookedUpAnew) {
  dir.Write("SUB/IN.DIR", "first");
  dir.Write("SUB/DEEP/X", "first");
  Run([&](support::DosCalls& dos) {
    EXPECT_EQ(dos.Slurp("E:SUB\\IN.DIR"), "first");
    EXPECT_EQ(dos.Slurp("E:SUB\\DEEP\\X"), "first");
    ASSERT_EQ(rename(dir.Path("SUB").c_str(), dir.Path("AWAY").c_str()), 0);
    dir.Write("sub/in.dir", "second");
    dir.MakeDir("sub/deep");
    EXPECT_EQ(dos.Slurp("E:SUB\\IN.DIR"), "second");
    EXPECT_DOS_ERROR(dos.Open("E:SUB\\DEEP\\X"), 2);
    EXPECT_EQ(dos.Slurp("E:AWAY\\DEEP\\X"), "first");
    fs::remove_all(dir.Path("sub"));
    EXPECT_DOS_ERROR(dos.Open("E:SUB\\IN.DIR"), 3);
  });
}

// More changes than the host's queue of events holds: the index is listed again.
TEST_P(NamesChangedByHost, AnOverflowOfTheHostsEventsLosesNoChange) {
  long queued = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
  if (queued <= 0 || queued > 100000) GTEST_SKIP() << "event queue of " << queued;
  dir.Write("KEPT.DIR", "kept");
  dir.Write("GONE.DIR", "gone");
  Run([&](support::DosCalls& dos) {
    EXPECT_EQ(dos.Slurp("E:KEPT.DIR"), "kept");
    for (long i = 0; i <= queued; ++i) {
      const std::string name = dir.Path("F" + std::to_string(i));
      const int fd = creat(name.c_str(), 0644);
      ASSERT_GE(fd, 0);
      close(fd);
      unlink(name.c_str());
    }
    ASSERT_EQ(unlink(dir.Path("GONE.DIR").c_str()), 0);
    dir.Write("late.dir", "late");
    EXPECT_EQ(dos.Slurp("E:KEPT.DIR"), "kept");
    EXPECT_DOS_ERROR(dos.Open("E:GONE.DIR"), 2);
    EXPECT_EQ(dos.Slurp("E:LATE.DIR"), "late");
  });
}

// A directory listed at each lookup until its listings pass the budget, then watched: the
// changes made before, across and after that moment are all seen.
TEST_P(NamesChangedByHost, ADirectoryWatchedPartWayThroughMissesNoChange) {
  dos::WatchedIndexes::SetListingBudget(10);
  dir.Write("A.DIR", "a");
  dir.Write("B.DIR", "b");
  Run([&](support::DosCalls& dos) {
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(round);
      const std::string late = "late" + std::to_string(round) + ".dir";
      dir.Write(late, "late");
      EXPECT_EQ(dos.Slurp("E:LATE" + std::to_string(round) + ".DIR"), "late");
      ASSERT_EQ(unlink(dir.Path(late).c_str()), 0);
      EXPECT_DOS_ERROR(dos.Open("E:LATE" + std::to_string(round) + ".DIR"), 2);
      EXPECT_EQ(dos.Slurp("E:A.DIR"), "a");
    }
    // The host's variant of a name is the file a create writes.
    dir.Write("c.dir", "the host's");
    const dos::Registers c = dos.Create("E:C.DIR");
    ASSERT_FALSE(c.carry);
    EXPECT_OK(dos.Write(c.ax, "ours"), 4);
    dos.Close(c.ax);
  });
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"A.DIR", "B.DIR", "c.dir"}));
  EXPECT_EQ(dir.Read("c.dir"), "ours");
}

INSTANTIATE_TEST_SUITE_P(Watches, NamesChangedByHost, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Watched" : "Unwatched"; });

}  // namespace
}  // namespace dostest
