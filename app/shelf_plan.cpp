// SPDX-License-Identifier: GPL-3.0-or-later
// The folders of a shelf's media, and the companion files that their sheets read.
#include <sys/stat.h>

#include <map>
#include <set>
#include <stdexcept>

#include "app/shelf.h"
#include "dos/drive_factory.h"
#include "dos/media/media_kinds.h"

namespace app {
namespace {

// A host file, known by its device and inode, so that two spellings of a path are one file.
using FileId = std::pair<dev_t, ino_t>;

std::optional<FileId> IdOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

std::string Stem(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string name = path.substr(path.rfind('/') + 1);
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    // disc.iso.xz is disc: a compressed image's ending and then the image's.
    while (const dos::MediumEnding* e = dos::MediumEndingOf(name)) {
      if (e->ending.size() >= name.size()) break;
      name.resize(name.size() - e->ending.size());
    }
  }
  if (name.empty() || name == "." || name == ".." || name == "/") return "disc";
  return name;
}

std::string Lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

}  // namespace

std::vector<ShelfItem> PlanShelf(const std::vector<std::string>& media) {
  // The files each sheet in the list reads: those given in the list too are read through it.
  std::map<FileId, std::string> readBy;
  for (const std::string& medium : media) {
    if (!dos::IsSheetName(medium)) continue;
    try {
      for (const std::string& file : dos::FilesBesideMedium(medium)) {
        if (const auto id = IdOf(file)) readBy.emplace(*id, medium);
      }
    } catch (const std::invalid_argument&) {
      // A sheet that cannot be read fails its own run, which says why.
    }
  }
  std::vector<ShelfItem> plan;
  // Folders are told apart case aside, so that no two share one on a case-blind disc either.
  std::set<std::string> taken;
  for (const std::string& medium : media) {
    ShelfItem item{medium, "", ""};
    const auto id = IdOf(medium);
    if (const auto by = id ? readBy.find(*id) : readBy.end(); by != readBy.end()) {
      item.skippedAs = by->second;
      plan.push_back(item);
      continue;
    }
    const std::string stem = Stem(medium);
    item.folder = stem;
    for (int n = 2; !taken.insert(Lower(item.folder)).second; ++n) {
      item.folder = stem + "-" + std::to_string(n);
    }
    plan.push_back(item);
  }
  return plan;
}

}  // namespace app
