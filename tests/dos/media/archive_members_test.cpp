// SPDX-License-Identifier: GPL-3.0-or-later
// The files a sheet in an archive names, found among the archive's as beside a sheet in a host
// folder: the path from the sheet's folder, ".." at the top staying there, then case aside, then
// the name's last part in the sheet's folder (Windows paths); only when one file alone matches.
#include "dos/media/archive_members.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* sheet;
  const char* named;
  const char* found;  // "" for none
};

TEST(ArchiveMembers, ASheetFindsTheOneFileItNames) {
  const Case cases[] = {
      {"disc.cue", "disc.bin", "disc.bin"},
      {"cue/disc.cue", "../disc.bin", "disc.bin"},
      {"disc.cue", "../../disc.bin", "disc.bin"},
      {"cue/disc.cue", "./track.bin", "cue/track.bin"},
      {"cue/disc.cue", "TRACK.BIN", "cue/track.bin"},
      {"cue/disc.cue", "C:\\DUMPS\\Track.bin", "cue/track.bin"},
      {"x.cue", "..\\dumps\\y.bin", "dumps/y.bin"},
      {"x.cue", "/dumps/y.bin", "dumps/y.bin"},
      // Two files of that name case aside, and a name that lies in another folder only.
      {"x.cue", "other/x.bin", ""},
      {"x.cue", "y.bin", ""},
      {"x.cue", "missing.bin", ""},
  };
  for (const Case& c : cases) {
    dos::ArchiveMembers members;
    for (const char* name :
         {"disc.bin", "cue/track.bin", "Other/X.bin", "other/x.BIN", "dumps/y.bin"})
      members.Add(name, 2048);
    members.BeginStandIns();
    const int fd = members.Find(c.sheet, c.named);
    std::string found;
    for (const dos::ArchiveMembers::Member& m : members.All())
      if (m.named) found += m.name;
    EXPECT_EQ(found, c.found) << c.sheet << " naming " << c.named;
    EXPECT_EQ(fd >= 0, *c.found != '\0') << c.sheet << " naming " << c.named;
    members.EndStandIns();
  }
}

}  // namespace
