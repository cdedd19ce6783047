// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/image/plain_names.h"

#include <algorithm>

namespace dos {

std::vector<std::string> PlainNames::Matching(const std::string& directory, std::string_view part) {
  std::vector<std::string> names;
  const std::optional<std::string> plainPath = PlainPathOf(directory);
  if (!plainPath) return names;
  ErrorOr<const IsoDirectory*> plain = fileSystem_.ListPlain(*plainPath);
  if (plain.IsError()) return names;
  for (const std::string& name : plain.Value()->names.Matching(part)) {
    for (const uint32_t at : plain.Value()->names.TagsOf(name)) {
      const IsoEntry* entry = Counterpart(directory, *plainPath, plain.Value()->entries[at]);
      if (entry != nullptr && std::find(names.begin(), names.end(), entry->name) == names.end())
        names.push_back(entry->name);
    }
  }
  return names;
}

// Rock Ridge names lie in the plain tree's own records, so that its directories are the plain
// tree's, sector for sector; Joliet and ISO 9660:1999 have directories of their own.
bool PlainNames::SharedRecords() {
  if (!sharedRecords_) {
    ErrorOr<const IsoDirectory*> root = fileSystem_.List(IsoFileSystem::RootPath());
    ErrorOr<const IsoDirectory*> plainRoot = fileSystem_.ListPlain(IsoFileSystem::RootPath());
    sharedRecords_ = !root.IsError() && !plainRoot.IsError() &&
                     root.Value()->firstSector == plainRoot.Value()->firstSector;
  }
  return *sharedRecords_;
}

std::optional<std::string> PlainNames::PlainPathOf(const std::string& directory) {
  if (directory == IsoFileSystem::RootPath()) return directory;
  auto known = plainPaths_.find(directory);
  if (known != plainPaths_.end()) return known->second;
  std::optional<std::string> found;
  const size_t slash = directory.rfind('/', directory.size() - 2);
  const std::string parent = directory.substr(0, slash + 1);
  const std::optional<std::string> plainParent = PlainPathOf(parent);
  ErrorOr<const IsoDirectory*> plain =
      plainParent ? fileSystem_.ListPlain(*plainParent) : DosError::kReadFault;
  if (!plain.IsError()) {
    for (const IsoEntry& candidate : plain.Value()->entries) {
      const std::string path = IsoFileSystem::PathOf(*plainParent, candidate);
      if (candidate.isDirectory && SameDirectory(directory, path)) {
        found = path;
        break;
      }
    }
  }
  plainPaths_.emplace(directory, found);
  return found;
}

bool PlainNames::SameDirectory(const std::string& path, const std::string& plainPath) {
  ErrorOr<const IsoDirectory*> listed = fileSystem_.List(path);
  ErrorOr<const IsoDirectory*> plain = fileSystem_.ListPlain(plainPath);
  if (listed.IsError() || plain.IsError()) return false;
  if (SharedRecords()) {
    return listed.Value()->firstSector >= 0 &&
           listed.Value()->firstSector == plain.Value()->firstSector;
  }
  // The first file of the plain directory that has bytes, found in the other by where they lie.
  for (const IsoEntry& file : plain.Value()->entries) {
    if (file.isDirectory || file.size == 0) continue;
    const int64_t sector = fileSystem_.FirstSector(file);
    if (sector < 0) return false;
    for (const IsoEntry& entry : listed.Value()->entries) {
      if (!entry.isDirectory && entry.size == file.size && fileSystem_.FirstSector(entry) == sector)
        return true;
    }
    return false;
  }
  return false;
}

const IsoEntry* PlainNames::Counterpart(const std::string& directory,
                                        const std::string& plainDirectory, const IsoEntry& plain) {
  ErrorOr<const IsoDirectory*> found = fileSystem_.List(directory);
  if (found.IsError()) return nullptr;
  const IsoDirectory& listed = *found.Value();
  if (plain.isDirectory) {
    const std::string plainPath = IsoFileSystem::PathOf(plainDirectory, plain);
    for (const IsoEntry& entry : listed.entries) {
      if (entry.isDirectory && SameDirectory(IsoFileSystem::PathOf(directory, entry), plainPath))
        return &entry;
    }
    return nullptr;
  }
  auto made = bySize_.find(directory);
  if (made == bySize_.end()) {
    BySize bySize;
    for (uint32_t i = 0; i < listed.entries.size(); ++i) {
      if (!listed.entries[i].isDirectory) bySize.emplace(listed.entries[i].size, i);
    }
    made = bySize_.emplace(directory, std::move(bySize)).first;
  }
  const auto [first, last] = made->second.equal_range(plain.size);
  // An empty file has no sector to be known by: it is the other tree's empty file when each
  // directory holds one alone.
  if (plain.size == 0) {
    ErrorOr<const IsoDirectory*> plainListed = fileSystem_.ListPlain(plainDirectory);
    if (plainListed.IsError() || std::distance(first, last) != 1) return nullptr;
    const auto& entries = plainListed.Value()->entries;
    const bool alone = std::count_if(entries.begin(), entries.end(), [](const IsoEntry& e) {
                         return !e.isDirectory && e.size == 0;
                       }) == 1;
    return alone ? &listed.entries[first->second] : nullptr;
  }
  const int64_t sector = fileSystem_.FirstSector(plain);
  if (sector < 0) return nullptr;
  for (auto it = first; it != last; ++it) {
    const IsoEntry& entry = listed.entries[it->second];
    if (fileSystem_.FirstSector(entry) == sector) return &entry;
  }
  return nullptr;
}

}  // namespace dos
