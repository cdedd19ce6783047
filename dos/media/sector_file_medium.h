// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A host file of sectors: an .iso of 2048-byte sectors, or a raw dump (a .bin without its
// sheet, an .img, an .mdf): 2352-byte sectors, or 2448 with the 96 subchannel bytes after
// each, told apart by the sync pattern that opens every raw sector; or 2336-byte mode 2
// sectors, which have no sync and are known by the volume descriptor where it lies in them.
// A raw sector's mode, in its header, says where its 2048 data bytes lie. Other media (a Nero
// image's data track) give the layout themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/media/medium.h"

namespace dos {

// How a file lays out its sectors: `stride` bytes each, the data `dataAt` bytes in.
struct SectorLayout {
  uint32_t stride = 2048;
  uint32_t dataAt = 0;
};

// Where a track lies in a host file: the offset of its first sector, how many sectors it has
// (UINT64_MAX: to the file's end), and the address on the disc of the first one.
struct TrackPlace {
  uint64_t start = 0;
  uint64_t sectors = UINT64_MAX;
  uint32_t firstSector = 0;
};

class SectorFileMedium : public Medium {
 public:
  static constexpr uint32_t kRawSectorBytes = 2352;
  static constexpr uint32_t kSubchannelBytes = 96;
  static constexpr uint32_t kMode2SectorBytes = 2336;

  // Opens the regular file at hostPath and tells its sectors by their content; throws
  // std::invalid_argument with a reason.
  explicit SectorFileMedium(const std::string& hostPath);
  // Reads the open file fd, which it takes over, by its content; name is for reasons.
  SectorFileMedium(int fd, const std::string& name);
  // Reads the track at `place` of the open file fd, which it takes over, in the layout given.
  SectorFileMedium(int fd, const SectorLayout& layout, const TrackPlace& place)
      : fd_(fd), layout_(layout), place_(place) {}
  ~SectorFileMedium() override;
  SectorFileMedium(const SectorFileMedium&) = delete;
  SectorFileMedium& operator=(const SectorFileMedium&) = delete;

  uint32_t Read(uint64_t first, uint32_t count, uint8_t* out) override;
  uint32_t SessionStart() const override { return place_.firstSector; }

  // The layout of the sectors in fd, told by what the file holds at its start; throws
  // std::invalid_argument naming `name` for raw sectors that hold no data.
  static SectorLayout LayoutByContent(int fd, const std::string& name);
  // The layout of the sectors that lie in fd from offset `at`, as their content tells it: raw
  // sectors by their sync pattern (dataAt 0 for a mode that holds no data), 2048- or
  // 2336-byte ones by a volume descriptor in their sector 16; nullopt when nothing tells.
  static std::optional<SectorLayout> LayoutAt(int fd, uint64_t at);
  // Where the data of a raw sector (sync, header, for mode 2 the subheader) starts, by its
  // mode byte; 0 for a mode that holds no data.
  static uint32_t RawDataAt(uint8_t mode);

 private:
  int fd_ = -1;
  SectorLayout layout_;
  TrackPlace place_;
  std::vector<uint8_t> raw_;  // sectors as read, before their data is taken
};

// Reads up to count bytes at offset, going on after short reads; the bytes read.
size_t ReadFileAt(int fd, uint8_t* out, size_t count, uint64_t offset);

}  // namespace dos
