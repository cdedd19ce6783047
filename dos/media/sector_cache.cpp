// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/sector_cache.h"

namespace dos {

SectorCache::SectorCache(std::unique_ptr<Medium> medium) : medium_(std::move(medium)) {
  for (Run& run : runs_)
    run.bytes = std::make_unique<uint8_t[]>(kSectorsPerRun * Medium::kSectorBytes);
}

const uint8_t* SectorCache::Sector(uint64_t sector) {
  const uint64_t first = sector - sector % kSectorsPerRun;
  Run* run = nullptr;
  Run* victim = &runs_[0];
  for (Run& r : runs_) {
    if (r.first == first) run = &r;
    if (r.lastUse < victim->lastUse) victim = &r;
  }
  if (run == nullptr) {
    run = victim;
    run->first = first;
    ++runReads_;
    // A sector that fails spoils only itself: the medium is asked again for those after it.
    run->valid = 0;
    for (uint32_t at = 0; at < kSectorsPerRun;) {
      const uint32_t got = medium_->Read(first + at, kSectorsPerRun - at,
                                         run->bytes.get() + at * Medium::kSectorBytes);
      for (uint32_t s = at; s < at + got; ++s) run->valid |= static_cast<uint16_t>(1u << s);
      at += got + 1;
    }
  }
  run->lastUse = ++useClock_;
  const uint64_t within = sector - first;
  if ((run->valid >> within & 1) == 0) return nullptr;
  return run->bytes.get() + within * Medium::kSectorBytes;
}

}  // namespace dos
