// SPDX-License-Identifier: GPL-3.0-or-later
// The sector cache under an image drive: a few runs of sectors each read once, a failing sector
// lost alone.
#include "dos/media/sector_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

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

}  // namespace
