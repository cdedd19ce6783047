#pragma once
// A host file of sectors: an .iso of 2048-byte sectors, or a raw dump of 2352-byte sectors
// (a .bin without its sheet, an .img), told apart by the sync pattern that opens every raw
// sector. A raw sector's mode, in its header, says where its 2048 data bytes lie.
#include <cstdint>
#include <string>
#include <vector>

#include "dos/media/medium.h"

namespace dos {

class SectorFileMedium : public Medium {
 public:
  static constexpr uint32_t kRawSectorBytes = 2352;

  // Opens the regular file at hostPath; throws std::invalid_argument with a reason.
  explicit SectorFileMedium(const std::string& hostPath);
  ~SectorFileMedium() override;
  SectorFileMedium(const SectorFileMedium&) = delete;
  SectorFileMedium& operator=(const SectorFileMedium&) = delete;

  uint32_t Read(uint64_t first, uint32_t count, uint8_t* out) override;

 private:
  int fd_ = -1;
  uint32_t sectorBytes_ = kSectorBytes;  // on the host
  uint32_t dataAt_ = 0;                  // where a sector's data starts in it
  std::vector<uint8_t> raw_;             // raw sectors as read, before their data is taken
};

}  // namespace dos
