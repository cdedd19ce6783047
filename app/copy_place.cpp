// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/copy_place.h"

#include "app/catalogue_list.h"
#include "dos/drives/name_match.h"

namespace app {
namespace {

std::string OnHost(const std::string& root, const std::string& relative) {
  if (root.empty() || root == ".") return relative;
  return root.back() == '/' ? root + relative : root + "/" + relative;
}

}  // namespace

std::string HostNames(const dos::DosParts& parts, const dos::CodePage& names) {
  // "." stays and ".." goes up, as the layer resolves them.
  std::vector<std::string> way;
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == ".." && !way.empty() && way.back() != "..") {
      way.pop_back();
    } else {
      way.push_back(part == ".." ? part : dos::NewFileName(part, names));
    }
  }
  std::string path;
  for (const std::string& part : way) path += (path.empty() ? "" : "/") + part;
  return path;
}

std::string FolderOf(const dos::DosParts& parts, const dos::CodePage& names) {
  return HostNames(dos::DosParts(parts.begin(), parts.end() - (parts.empty() ? 0 : 1)), names);
}

CopyPlace PlaceOfCopy(const std::string& copy, DriveSet& drives) {
  CopyPlace place;
  const auto placed = PlaceName(copy);
  if (placed.IsError()) {
    place.problem = "no file name";
    return place;
  }
  place.drive = placed.Value().drive;
  place.parts = placed.Value().parts;
  const std::string letter(1, place.drive);
  place.hostPath = OnHost(drives.HostPathOf(place.drive), HostNames(place.parts, drives.Names()));
  dos::Drive* drive = drives.Of(place.drive);
  if (drive == nullptr) {
    place.problem = "no drive " + letter;
    return place;
  }
  if (drives.ReadOnly(place.drive)) {
    place.problem = "drive " + letter + " is read-only";
    return place;
  }
  const auto located = drive->Locate(place.parts);
  if (located.IsError()) {
    place.folderMissing = located.Error() == dos::DosError::kPathNotFound;
    place.problem = place.folderMissing
                        ? "no folder " + FolderOf(place.parts, drives.Names()) + " here"
                        : "cannot be written here";
    return place;
  }
  place.hostPath = OnHost(drives.HostPathOf(place.drive), located.Value().path);
  return place;
}

}  // namespace app
