// SPDX-License-Identifier: GPL-3.0-or-later
// --make-folders: the folders of the copies, made on drive C before the run, as DOS would make
// them, since the program makes none.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "app/around_run.h"
#include "app/catalogue_list.h"
#include "app/copy_place.h"

namespace app {
namespace {

constexpr char kCurrentDrive = 'C';

// Whether the folder parts stay inside the drive, read as the layer reads them ("." stays, ".."
// goes up): a folder on the way out is not made, even where the way begins inside.
bool StaysInside(const dos::DosParts& parts) {
  int depth = 0;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == "..") {
      if (--depth < 0) return false;
    } else if (parts[i] != ".") {
      ++depth;
    }
  }
  return true;
}

}  // namespace

std::map<std::string, std::unique_ptr<dos::Drive>> MakeFolders(const dos::MachineConfig& config,
                                                               bool report) {
  DriveSet drives(config);
  auto say = [&](const std::string& line) {
    if (report) std::fprintf(stderr, "catconv: %s\n", line.c_str());
  };
  try {
    const CatalogueList list = ReadCatalogueList(config, drives);
    dos::Drive* here = drives.Of(kCurrentDrive);
    for (const ListedCatalogue& c : list.catalogues) {
      const CopyPlace copy = PlaceOfCopy(c.copy, drives);
      if (copy.drive != kCurrentDrive || !copy.folderMissing) continue;
      const std::string folder = FolderOf(copy.parts, drives.Names());
      if (!StaysInside(copy.parts)) {
        say("made no folder " + folder + ": it lies outside drive C");
        continue;
      }
      dos::DosParts way;
      for (size_t i = 0; i + 1 < copy.parts.size(); ++i) {
        way.push_back(copy.parts[i]);
        const auto made = here->MakeDirectory(way);
        if (made.IsError()) {
          say("could not make folder " + HostNames(way, drives.Names()) + "/ for " + copy.hostPath);
          break;
        }
        if (made.Value()) say("made folder " + HostNames(way, drives.Names()) + "/");
      }
    }
  } catch (const std::invalid_argument&) {
    // The run reports the drive that cannot be made.
  }
  return drives.Release();
}

}  // namespace app
