// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/catalogue_list.h"

#include <algorithm>
#include <optional>

#include "dos/drives/name_resolver.h"
#include "textio/file_names.h"
#include "tool/catalogue_format.h"
#include "tool/catconv.h"

namespace app {
namespace {

// The longest name the run takes from DIR: SourcePath's 80 characters hold the letter and the
// colon in front of it. A longer catalogue name stops the run.
constexpr size_t kLongestName = 78;

bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsLetterOf(uint8_t c, char upper) {
  return c == upper || c == upper + ('a' - 'A');
}

// The first letter of the command tail as the program keeps it, or a blank.
char DriveLetterOf(const std::string& tail) {
  const size_t kept =
      std::min<size_t>(tail.size(), decltype(tool::ToolVariables::CommandTail)::Capacity());
  for (size_t i = 0; i < kept; ++i) {
    if (IsLetter(static_cast<uint8_t>(tail[i]))) return tail[i];
  }
  return ' ';
}

// The normal form that DOS receives for a name, or nothing for a name that binding refuses.
std::optional<std::string> Normalised(const std::string& name) {
  uint8_t counted[256];
  counted[0] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), counted + 1);
  const textio::ParsedName parsed = textio::ParseFileName(counted);
  if (!parsed.valid) return std::nullopt;
  return std::string(parsed.text.View());
}

bool IsCatalogueName(const std::string& name) {
  const size_t n = name.size();
  return n >= 4 && name[n - 4] == '.' && IsLetterOf(static_cast<uint8_t>(name[n - 3]), 'D') &&
         IsLetterOf(static_cast<uint8_t>(name[n - 2]), 'I') &&
         IsLetterOf(static_cast<uint8_t>(name[n - 1]), 'R');
}

// The whole list file, read through the drive as the run reads it.
dos::ErrorOr<std::string> ReadList(dos::Drive& drive, const dos::DosParts& parts) {
  auto opened = drive.Open(parts);
  if (opened.IsError()) return opened.Error();
  std::string bytes;
  uint8_t block[128];
  while (true) {
    auto read = opened.Value()->Read(block, sizeof block);
    if (read.IsError()) return read.Error();
    if (read.Value() == 0) break;
    bytes.append(reinterpret_cast<const char*>(block), read.Value());
  }
  (void)opened.Value()->Close();
  return bytes;
}

}  // namespace

dos::ErrorOr<PlacedName> PlaceName(const std::string& name) {
  auto split = dos::SplitDosName(name);
  if (split.IsError()) return split.Error();
  return PlacedName{split.Value().drive != 0 ? split.Value().drive : 'C',
                    std::move(split.Value().parts)};
}

CatalogueList ReadCatalogueList(const dos::MachineConfig& config, DriveSet& drives) {
  CatalogueList list;
  list.letter = DriveLetterOf(config.commandTail);
  const std::optional<std::string> listPath = Normalised(std::string(1, list.letter) + ":DIR");
  if (!listPath) {
    list.end = ListEnd::kNoLetter;
    return list;
  }
  list.listPath = *listPath;
  const PlacedName place = PlaceName(*listPath).Value();
  dos::Drive* drive = drives.Of(place.drive);
  auto bytes = drive != nullptr ? ReadList(*drive, place.parts)
                                : dos::ErrorOr<std::string>(dos::DosError::kPathNotFound);
  if (bytes.IsError()) {
    list.end = ListEnd::kNoList;
    list.error = bytes.Error();
    return list;
  }
  // Names are runs of bytes above the separators; the separators after a name are passed over,
  // those at the start of the file are not.
  const std::string& b = bytes.Value();
  auto isSeparator = [](char c) { return static_cast<uint8_t>(c) <= tool::kLastSeparator; };
  size_t at = 0;
  while (true) {
    const size_t start = at;
    while (at < b.size() && !isSeparator(b[at])) ++at;
    std::string name = b.substr(start, at - start);
    while (at < b.size() && isSeparator(b[at])) ++at;
    if (!IsCatalogueName(name)) {
      list.end = name.empty()
                     ? (start == 0 && !b.empty() ? ListEnd::kEmptyName : ListEnd::kEndOfFile)
                     : ListEnd::kNotCatalogue;
      list.name = name;
      return list;
    }
    if (name.size() > kLongestName) {
      list.end = ListEnd::kOverlongName;
      list.name = name;
      return list;
    }
    const std::optional<std::string> source = Normalised(std::string(1, list.letter) + ":" + name);
    const std::optional<std::string> copy = Normalised(name);
    if (!source || !copy) {
      list.end = ListEnd::kInvalidName;
      list.name = name;
      return list;
    }
    list.catalogues.push_back({*source, *copy});
  }
}

}  // namespace app
