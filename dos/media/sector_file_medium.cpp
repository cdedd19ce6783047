// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/sector_file_medium.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "dos/media/regular_file.h"

namespace dos {
namespace {

// Every raw sector opens with 00h, ten FFh and 00h; then minute, second, frame and mode.
constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr uint32_t kModeAt = 15;
// Mode 1 data follows the 16 bytes of sync and header; mode 2 form 1 data follows an 8-byte
// subheader too. A 2336-byte mode 2 sector is a raw one without sync and header.
constexpr uint32_t kMode1DataAt = 16;
constexpr uint32_t kMode2DataAt = 24;
constexpr uint32_t kSubheaderBytes = 8;
// The first volume descriptor lies in sector 16 of the session: its type byte, then "CD001".
constexpr uint32_t kFirstDescriptor = 16;
constexpr char kStandardId[] = "CD001";

bool SyncAt(int fd, uint64_t offset) {
  uint8_t sync[sizeof kSync];
  return ReadFileAt(fd, sync, sizeof sync, offset) == sizeof sync &&
         std::memcmp(sync, kSync, sizeof kSync) == 0;
}

bool DescriptorAt(int fd, uint64_t offset) {
  char id[sizeof kStandardId - 1];
  return ReadFileAt(fd, reinterpret_cast<uint8_t*>(id), sizeof id, offset + 1) == sizeof id &&
         std::memcmp(id, kStandardId, sizeof id) == 0;
}

}  // namespace

size_t ReadFileAt(int fd, uint8_t* out, size_t count, uint64_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

uint32_t SectorFileMedium::RawDataAt(uint8_t mode) {
  return mode == 1 ? kMode1DataAt : mode == 2 ? kMode2DataAt : 0;
}

std::optional<SectorLayout> SectorFileMedium::LayoutAt(int fd, uint64_t at) {
  if (SyncAt(fd, at)) {
    uint8_t mode = 0;
    ReadFileAt(fd, &mode, 1, at + kModeAt);
    // Subchannel bytes after each sector move the next sync 96 bytes on.
    const bool subchannel =
        !SyncAt(fd, at + kRawSectorBytes) && SyncAt(fd, at + kRawSectorBytes + kSubchannelBytes);
    return SectorLayout{kRawSectorBytes + (subchannel ? kSubchannelBytes : 0), RawDataAt(mode)};
  }
  if (DescriptorAt(fd, at + uint64_t{kFirstDescriptor} * kSectorBytes)) return SectorLayout{};
  if (DescriptorAt(fd, at + uint64_t{kFirstDescriptor} * kMode2SectorBytes + kSubheaderBytes))
    return SectorLayout{kMode2SectorBytes, kSubheaderBytes};
  return std::nullopt;
}

SectorLayout SectorFileMedium::LayoutByContent(int fd, const std::string& name) {
  const SectorLayout layout = LayoutAt(fd, 0).value_or(SectorLayout{});
  if (layout.stride != kSectorBytes && layout.dataAt == 0) {
    uint8_t mode = 0;
    ReadFileAt(fd, &mode, 1, kModeAt);
    throw std::invalid_argument(name + ": raw sectors of mode " + std::to_string(mode) +
                                " hold no data");
  }
  return layout;
}

SectorFileMedium::SectorFileMedium(int fd, const std::string& name) : fd_(fd) {
  try {
    layout_ = LayoutByContent(fd_, name);
  } catch (...) {
    close(fd_);
    throw;
  }
}

SectorFileMedium::SectorFileMedium(const std::string& hostPath)
    : SectorFileMedium(
          [&] {
            const RegularFile file = OpenRegularFile(hostPath);
            if (file.fd < 0) throw std::invalid_argument(hostPath + ": " + file.why);
            return file.fd;
          }(),
          hostPath) {}

SectorFileMedium::~SectorFileMedium() {
  close(fd_);
}

uint32_t SectorFileMedium::Read(uint64_t first, uint32_t count, uint8_t* out) {
  if (first < place_.firstSector || first - place_.firstSector >= place_.sectors) return 0;
  const uint64_t index = first - place_.firstSector;
  count = static_cast<uint32_t>(std::min<uint64_t>(count, place_.sectors - index));
  const uint64_t at = place_.start + index * layout_.stride;
  if (layout_.stride == kSectorBytes) {
    return static_cast<uint32_t>(ReadFileAt(fd_, out, size_t{count} * kSectorBytes, at) /
                                 kSectorBytes);
  }
  raw_.resize(size_t{count} * layout_.stride);
  const uint32_t got =
      static_cast<uint32_t>(ReadFileAt(fd_, raw_.data(), raw_.size(), at) / layout_.stride);
  for (uint32_t s = 0; s < got; ++s) {
    std::memcpy(out + size_t{s} * kSectorBytes,
                raw_.data() + size_t{s} * layout_.stride + layout_.dataAt, kSectorBytes);
  }
  return got;
}

}  // namespace dos
