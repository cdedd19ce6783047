// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disc's plain ISO 9660 names beside those of the tree read (Rock Ridge, Joliet or
// ISO 9660:1999). DOS's CD-ROM extension shows a program the plain names, 8.3 and upper case,
// so a list of DOS's time names a catalogue LONGCATA.DIR whose long name is LONGCATALOGUE.DIR.
// A part that matches no name of the tree read is looked up among the plain names of the same
// directory, and a plain name leads to the entry of the tree read that is the same file: the
// file whose bytes start at the same sector, the directory whose records do where the two
// trees share their records (Rock Ridge's are the plain tree's), else the directory that holds
// the same first file. A plain entry that is no entry of the tree read (a Rock Ridge link or
// device) leads nowhere.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/image/iso_file_system.h"

namespace dos {

class PlainNames {
 public:
  explicit PlainNames(IsoFileSystem& fileSystem) : fileSystem_(fileSystem) {}

  // The names, in the tree read, of the entries of `directory` whose plain names the part
  // matches, in the order of their plain names' matches. Nothing where the plain tree cannot
  // be read there.
  std::vector<std::string> Matching(const std::string& directory, std::string_view part);

 private:
  // The entries of a directory of the tree read by size, made once per directory.
  using BySize = std::unordered_multimap<uint32_t, uint32_t>;

  // How a directory of the tree read compares with one of the plain tree: the same, told by
  // where their records or files lie; alike, where no file tells (nothing but empty files in
  // either, as many of each kind); or another.
  enum class Likeness : uint8_t { kOther, kAlike, kSame };

  std::optional<std::string> PlainPathOf(const std::string& directory);
  const IsoEntry* Counterpart(const std::string& directory, const std::string& plainDirectory,
                              const IsoEntry& plain);
  Likeness Compare(const std::string& path, const std::string& plainPath);
  // The directory among candidates that is the same, else the one alike when it is the only one.
  static const IsoEntry* Chosen(const std::vector<IsoEntry>& candidates,
                                const std::function<Likeness(const IsoEntry&)>& compare);
  bool SharedRecords();

  IsoFileSystem& fileSystem_;
  std::map<std::string, std::optional<std::string>> plainPaths_;
  std::map<std::string, BySize> bySize_;
  std::optional<bool> sharedRecords_;
};

}  // namespace dos
