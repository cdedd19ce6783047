// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A few runs of consecutive sectors of a medium, kept so that reading two or three files in
// small pieces, turn about, costs one read of the medium per run.
#include <cstdint>
#include <memory>

#include "dos/media/medium.h"

namespace dos {

class SectorCache {
 public:
  static constexpr uint32_t kSectorsPerRun = 16;
  static constexpr int kRuns = 4;
  static_assert(kSectorsPerRun <= 16, "a run's sectors are one bit each of a 16-bit mask");

  explicit SectorCache(std::unique_ptr<Medium> medium);

  // The data of one sector, or nullptr when the medium cannot give it.
  const uint8_t* Sector(uint64_t sector);
  // Reads of the medium so far (what the cache saves is visible to tests).
  uint64_t RunReads() const { return runReads_; }

 private:
  struct Run {
    uint64_t first = UINT64_MAX;  // first sector held; UINT64_MAX: empty
    uint16_t valid = 0;           // bit n: the medium gave sector first + n
    uint64_t lastUse = 0;
    std::unique_ptr<uint8_t[]> bytes;
  };

  std::unique_ptr<Medium> medium_;
  Run runs_[kRuns];
  uint64_t useClock_ = 0;
  uint64_t runReads_ = 0;
};

}  // namespace dos
