// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libisofs trusts the lengths in a directory's records: a record that runs past the end of
// its sector makes it read past its copy of the sector. So before the library reads any
// directory, the directories of every tree of the image (the primary one, with Rock Ridge's
// relocated directories among them, and Joliet's) are walked here from the volume descriptors,
// and a directory with a sector that holds a record not wholly inside it, or whose last record
// says that another extent of its file follows, is spoiled: when the
// library starts to read it, it is told that its first sector cannot be read. (Only then: the
// library also reads the sector after a directory's last, and does nothing with it.)
#include <cstdint>
#include <set>

#include "dos/media/sector_cache.h"

namespace dos {

class RecordGuard {
 public:
  // Walks the trees of the file system whose volume descriptors are counted from sector
  // sessionStart.
  RecordGuard(SectorCache& sectors, uint32_t sessionStart);

  // True when the directory that starts at this sector is spoiled.
  bool Spoiled(uint64_t firstSector) const { return spoiled_.count(firstSector) != 0; }

 private:
  void Walk(SectorCache& sectors, uint32_t extent, uint32_t bytes);

  std::set<uint64_t> spoiled_;  // the spoiled directories' first sectors
  std::set<uint32_t> walked_;   // the directories' first sectors
};

}  // namespace dos
