// SPDX-License-Identifier: GPL-3.0-or-later
// The medium under an image drive: sectors served through the cache, a failing sector lost
// alone, and raw dumps told from what they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include "dos/media/sector_cache.h"
#include "dos/media/sector_file_medium.h"
#include "support/disc_images.h"

namespace {

// A medium of `sectors` sectors, each filled with its own number's low byte, that fails the
// sectors in `bad` and counts how often it is asked.
class FakeMedium : public dos::Medium {
 public:
  FakeMedium(uint64_t sectors, std::set<uint64_t> bad, int& reads)
      : sectors_(sectors), bad_(std::move(bad)), reads_(reads) {}

  uint32_t Read(uint64_t first, uint32_t count, uint8_t* out) override {
    ++reads_;
    uint32_t s = 0;
    for (; s < count && first + s < sectors_ && bad_.count(first + s) == 0; ++s)
      std::memset(out + s * kSectorBytes, static_cast<int>(first + s), kSectorBytes);
    return s;
  }

 private:
  uint64_t sectors_;
  std::set<uint64_t> bad_;
  int& reads_;
};

TEST(SectorCache, AFailingSectorIsLostAloneAndTheEndOfTheMediumEndsIt) {
  int reads = 0;
  dos::SectorCache cache(std::make_unique<FakeMedium>(40, std::set<uint64_t>{5, 6, 20}, reads));
  for (uint64_t s = 0; s < 48; ++s) {
    const uint8_t* sector = cache.Sector(s);
    const bool readable = s < 40 && s != 5 && s != 6 && s != 20;
    ASSERT_EQ(sector != nullptr, readable) << "sector " << s;
    if (readable) {
      EXPECT_EQ(sector[0], static_cast<uint8_t>(s));
      EXPECT_EQ(sector[dos::Medium::kSectorBytes - 1], static_cast<uint8_t>(s));
    }
  }
  // Each run was read once, however its sectors failed.
  EXPECT_EQ(cache.RunReads(), 3u);
  const int before = reads;
  EXPECT_EQ(cache.Sector(5), nullptr);
  EXPECT_NE(cache.Sector(7), nullptr);
  EXPECT_EQ(reads, before);
}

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
