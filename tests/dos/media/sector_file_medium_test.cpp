// SPDX-License-Identifier: GPL-3.0-or-later
// A host file of sectors: raw dumps told from what they hold and read by their mode.
#include "dos/media/sector_file_medium.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include "support/disc_images.h"

namespace {

TEST(SectorFileMedium, RawSectorsAreKnownByTheirSyncAndReadByTheirMode) {
  if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
  image_test::TempFolder tree, folder;
  tree.Write("A.TXT", std::string(5000, 'a'));
  const std::string iso = folder.Path() + "/disc.iso";
  ASSERT_TRUE(image_test::BuildImage(tree.Path(), image_test::ImageKind::kRockRidge, iso));
  const std::string cooked = image_test::ReadHostFile(iso);
  const uint32_t sectors = static_cast<uint32_t>(cooked.size() / dos::Medium::kSectorBytes);
  for (const char* mode : {"1", "2"}) {
    const std::string raw = folder.Path() + "/raw" + mode + ".img";
    ASSERT_TRUE(image_test::MakeMedia({"raw", iso, raw, mode}));
    // The raw dump gives back the image's sectors, in runs that end where the dump ends.
    dos::SectorFileMedium medium(raw);
    std::string got(size_t{sectors + 7} * dos::Medium::kSectorBytes, '\0');
    uint32_t at = 0;
    while (at < sectors + 7) {
      const uint32_t n = medium.Read(
          at, 7, reinterpret_cast<uint8_t*>(got.data()) + size_t{at} * dos::Medium::kSectorBytes);
      if (n == 0) break;
      at += n;
    }
    EXPECT_EQ(at, sectors) << "mode " << mode;
    EXPECT_TRUE(got.substr(0, cooked.size()) == cooked) << "mode " << mode;
  }
  // A raw sector of mode 0 holds no data.
  std::string zero = image_test::ReadHostFile(folder.Path() + "/raw1.img");
  zero[15] = 0;
  image_test::WriteHostFile(folder.Path() + "/mode0.img", zero);
  try {
    dos::SectorFileMedium medium(folder.Path() + "/mode0.img");
    ADD_FAILURE() << "a dump of mode 0 sectors was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()),
              folder.Path() + "/mode0.img: raw sectors of mode 0 hold no data");
  }
}

}  // namespace
