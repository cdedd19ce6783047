// SPDX-License-Identifier: GPL-3.0-or-later
// Another program swaps a directory on the way of a name for a symbolic link that leads out of
// the drive, again and again, while the program creates and opens names through it: nothing is
// ever created or read outside the drive, whether the kernel walks the names beneath the drive
// (openat2) or the drive walks them itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "dos/host/drive_root.h"
#include "support/layer_fixture.h"

namespace dostest {
namespace {

namespace fs = std::filesystem;

class NamesSwappedForLinks : public LayerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { dos::DriveRoot::RefuseOpenat2(!GetParam()); }
  void TearDown() override { dos::DriveRoot::RefuseOpenat2(false); }
};

TEST_P(NamesSwappedForLinks, NoCreateOrOpenLandsOutside) {
  support::TempDir outside;
  outside.Write("IN.DIR", "outside");
  outside.Write("DEEP/IN.DIR", "outside");
  dir.Write("SUB/IN.DIR", "inside");
  dir.Write("SUB/DEEP/IN.DIR", "inside");
  // One link of each kind: an absolute one, and one that climbs out through "..".
  ASSERT_EQ(symlink(outside.Path().c_str(), dir.Path("ABSOLUTE").c_str()), 0);
  const std::string climbing = fs::relative(outside.Path(), dir.Path()).string();
  ASSERT_EQ(symlink(climbing.c_str(), dir.Path("CLIMBING").c_str()), 0);

  std::atomic<bool> done{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    const std::string sub = dir.Path("SUB");
    for (long i = 0; i < 2000000 && !done; ++i) {
      const std::string link = dir.Path(i % 2 == 0 ? "ABSOLUTE" : "CLIMBING");
      if (renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) != 0) break;
      renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      ++swaps;
    }
  });
  int created = 0, opened = 0;
  Run([&](support::DosCalls& dos) {
    for (int i = 0; i < 3000; ++i) {
      for (const char* name : {"E:SUB\\NEW.DIR", "E:SUB\\DEEP\\NEW.DIR"}) {
        const dos::Registers c = dos.Create(name);
        if (c.carry) continue;
        ++created;
        dos.Write(c.ax, "ours");
        dos.Close(c.ax);
      }
      for (const char* name : {"E:SUB\\IN.DIR", "E:SUB\\DEEP\\IN.DIR"}) {
        const dos::Registers o = dos.Open(name);
        if (o.carry) continue;
        ++opened;
        EXPECT_EQ(dos.Read(o.ax, 100).second, "inside") << name;
        dos.Close(o.ax);
      }
    }
  });
  done = true;
  swapper.join();
  RecordProperty("swaps", static_cast<int>(swaps));
  RecordProperty("created", created);
  RecordProperty("opened", opened);
  EXPECT_GT(swaps, 0);
  EXPECT_FALSE(outside.Exists("NEW.DIR"));
  EXPECT_FALSE(outside.Exists("DEEP/NEW.DIR"));
  EXPECT_EQ(outside.Read("IN.DIR"), "outside");
  EXPECT_EQ(outside.Read("DEEP/IN.DIR"), "outside");
}

INSTANTIATE_TEST_SUITE_P(Kernels, NamesSwappedForLinks, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openat2" : "Walked"; });

}  // namespace
}  // namespace dostest
