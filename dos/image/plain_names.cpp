// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/image/plain_names.h"

#include <algorithm>
#include <tuple>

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
    const IsoEntry* same = Chosen(plain.Value()->entries, [&](const IsoEntry& candidate) {
      return Compare(directory, IsoFileSystem::PathOf(*plainParent, candidate));
    });
    if (same != nullptr) found = IsoFileSystem::PathOf(*plainParent, *same);
  }
  plainPaths_.emplace(directory, found);
  return found;
}

const IsoEntry* PlainNames::Chosen(const std::vector<IsoEntry>& candidates,
                                   const std::function<Likeness(const IsoEntry&)>& compare) {
  const IsoEntry* alike = nullptr;
  int alikes = 0;
  for (const IsoEntry& candidate : candidates) {
    if (!candidate.isDirectory) continue;
    const Likeness likeness = compare(candidate);
    if (likeness == Likeness::kSame) return &candidate;
    if (likeness == Likeness::kAlike && alikes++ == 0) alike = &candidate;
  }
  return alikes == 1 ? alike : nullptr;
}

PlainNames::Likeness PlainNames::Compare(const std::string& path, const std::string& plainPath) {
  ErrorOr<const IsoDirectory*> listed = fileSystem_.List(path);
  ErrorOr<const IsoDirectory*> plain = fileSystem_.ListPlain(plainPath);
  if (listed.IsError() || plain.IsError()) return Likeness::kOther;
  if (SharedRecords()) {
    return listed.Value()->firstSector >= 0 &&
                   listed.Value()->firstSector == plain.Value()->firstSector
               ? Likeness::kSame
               : Likeness::kOther;
  }
  // The first file of the plain directory that has bytes, found in the other by where they lie.
  for (const IsoEntry& file : plain.Value()->entries) {
    if (file.isDirectory || file.size == 0) continue;
    const int64_t sector = fileSystem_.FirstSector(file);
    if (sector < 0) return Likeness::kOther;
    for (const IsoEntry& entry : listed.Value()->entries) {
      if (!entry.isDirectory && entry.size == file.size && fileSystem_.FirstSector(entry) == sector)
        return Likeness::kSame;
    }
    return Likeness::kOther;
  }
  // Nothing but empty files and directories: alike when the other holds as many of each and
  // no bytes either.
  const auto shape = [](const IsoDirectory& d) {
    size_t files = 0, directories = 0;
    bool bytes = false;
    for (const IsoEntry& e : d.entries) {
      (e.isDirectory ? directories : files) += 1;
      bytes = bytes || (!e.isDirectory && e.size > 0);
    }
    return std::tuple{files, directories, bytes};
  };
  return shape(*listed.Value()) == shape(*plain.Value()) ? Likeness::kAlike : Likeness::kOther;
}

const IsoEntry* PlainNames::Counterpart(const std::string& directory,
                                        const std::string& plainDirectory, const IsoEntry& plain) {
  ErrorOr<const IsoDirectory*> found = fileSystem_.List(directory);
  if (found.IsError()) return nullptr;
  const IsoDirectory& listed = *found.Value();
  if (plain.isDirectory) {
    const std::string plainPath = IsoFileSystem::PathOf(plainDirectory, plain);
    return Chosen(listed.entries, [&](const IsoEntry& entry) {
      return Compare(IsoFileSystem::PathOf(directory, entry), plainPath);
    });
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
  // An empty file has no sector to be known by. Where the trees have directories of their own
  // (Joliet, ISO 9660:1999), every plain entry is an entry of the other and empty files read
  // alike: any empty file of the directory serves, the first listed. Where Rock Ridge shares the
  // plain records, an empty plain file may be a link or a device: it is the other tree's empty
  // file only when each directory holds one alone.
  if (plain.size == 0 && first != last && !SharedRecords()) {
    uint32_t at = first->second;
    for (auto it = first; it != last; ++it) at = std::min(at, it->second);
    return &listed.entries[at];
  }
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
