// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/media_kinds.h"

#include <algorithm>

#include "dos/media/file_extension.h"

namespace dos {
namespace {

using enum MediumKind;

constexpr MediumEnding kEndings[] = {
    {".iso", kSectors},
    {".bin", kSectors},
    {".img", kSectors},
    {".raw", kSectors},
    {".mdf", kSectors},
    {".nrg", kNero},
    {".cue", kCueSheet},
    {".toc", kTocSheet},
    // CloneCD keeps the subchannel in a .sub of its own.
    {".ccd", kCompanionSheet, {".img", ".sub"}},
    {".mds", kCompanionSheet, {".mdf"}},
    {".zip", kArchive},
    {".7z", kArchive},
    {".tar", kArchive},
    {".gz", kCompressed},
    {".xz", kCompressed},
    {".bz2", kCompressed},
    {".zst", kCompressed},
};

}  // namespace

std::span<const MediumEnding> MediumEndings() {
  return kEndings;
}

const MediumEnding* MediumEndingOf(std::string_view name) {
  const MediumEnding* found = nullptr;
  for (const MediumEnding& e : kEndings) {
    if (HasExtension(name, e.ending) &&
        (found == nullptr || e.ending.size() > found->ending.size()))
      found = &e;
  }
  return found;
}

bool IsMediumOf(std::string_view name, std::initializer_list<MediumKind> kinds) {
  const MediumEnding* e = MediumEndingOf(name);
  return e != nullptr && std::find(kinds.begin(), kinds.end(), e->kind) != kinds.end();
}

std::vector<std::string> CompanionFiles(std::string_view name) {
  const MediumEnding* sheet = MediumEndingOf(name);
  if (sheet == nullptr || sheet->kind != kCompanionSheet) return {};
  const bool upper = name.back() >= 'A' && name.back() <= 'Z';
  const std::string_view stem = name.substr(0, name.size() - sheet->ending.size());
  std::vector<std::string> files;
  for (const std::string_view ending : sheet->beside) {
    if (ending.empty()) continue;
    std::string file(stem);
    for (const char c : ending)
      file += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace dos
