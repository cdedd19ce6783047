// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The media a drive can be, by the ends of their names as the tools that write them name them:
// the one table of endings and kinds. The factory, the archive walk, the companion files, the
// command's help and its completion all read it, so that a new ending is one row here.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

enum class MediumKind : uint8_t {
  kSectors,         // a file of sectors: 2048-byte ones or a raw dump (known by its content)
  kNero,            // a Nero image, known by its footer
  kCueSheet,        // a cue sheet, with the files it names
  kTocSheet,        // a cdrdao sheet, with the files it names
  kCompanionSheet,  // a CloneCD or Alcohol sheet: it stands for the image beside it
  kArchive,         // an archive of files
  kCompressed,      // one file compressed
};

struct MediumEnding {
  std::string_view ending;  // in lower case, from its dot
  MediumKind kind;
  // Of a companion sheet: the endings of the other files of its dump, its image first.
  std::array<std::string_view, 2> beside{};
};

// Every ending, in the order the help lists them.
std::span<const MediumEnding> MediumEndings();

// The row of the ending `name` has, A-Z taken as a-z; nullptr for none.
const MediumEnding* MediumEndingOf(std::string_view name);

// Whether `name` ends as a medium of one of these kinds.
bool IsMediumOf(std::string_view name, std::initializer_list<MediumKind> kinds);

// Whether `name` is a sheet's: a sheet describes the files of its disc, read through it.
inline bool IsSheetName(std::string_view name) {
  return IsMediumOf(name,
                    {MediumKind::kCueSheet, MediumKind::kTocSheet, MediumKind::kCompanionSheet});
}

// CloneCD and Alcohol keep a disc as a sheet and files beside it of the same name: a .ccd
// describes the raw sectors of its .img (its subchannel in a .sub), an .mds those of its .mdf.
// The image alone says how its sectors are stored, so the sheet stands for it. The names of the
// files beside a companion sheet `name` (its image first): its stem with their endings, in the
// case of the sheet's last letter; none for any other name.
std::vector<std::string> CompanionFiles(std::string_view name);

}  // namespace dos
