// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/media_kinds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using dos::MediumKind;

// A name's kind comes from its last ending alone, whatever its case.
TEST(MediaKinds, KindOfAName) {
  const struct {
    const char* name;
    std::optional<MediumKind> kind;
  } cases[] = {
      {"disc.iso", MediumKind::kSectors},
      {"DISC.CUE", MediumKind::kCueSheet},
      {"dir.iso/Disc.Ccd", MediumKind::kCompanionSheet},
      {"disc.iso.xz", MediumKind::kCompressed},
      {"disc.tar", MediumKind::kArchive},
      {"disc.iso.txt", std::nullopt},
      {"iso", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const dos::MediumEnding* found = dos::MediumEndingOf(c.name);
    EXPECT_EQ(found != nullptr ? std::optional(found->kind) : std::nullopt, c.kind);
  }
}

// The files of a CloneCD or Alcohol dump beside its sheet, in the case of the sheet's ending.
TEST(MediaKinds, CompanionFiles) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(dos::CompanionFiles("/d/Game.ccd"), (Names{"/d/Game.img", "/d/Game.sub"}));
  EXPECT_EQ(dos::CompanionFiles("GAME.CCD"), (Names{"GAME.IMG", "GAME.SUB"}));
  EXPECT_EQ(dos::CompanionFiles("game.mds"), (Names{"game.mdf"}));
  EXPECT_EQ(dos::CompanionFiles("game.cue"), Names{});
  EXPECT_EQ(dos::CompanionFiles("game.img"), Names{});
}

}  // namespace
