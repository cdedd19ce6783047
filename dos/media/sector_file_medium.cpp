#include "dos/media/sector_file_medium.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace dos {
namespace {

// Every raw sector opens with 00h, ten FFh and 00h; then minute, second, frame and mode.
constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr uint32_t kModeAt = 15;
// Mode 1 data follows the 16 bytes of sync and header; mode 2 form 1 data follows an 8-byte
// subheader too.
constexpr uint32_t kMode1DataAt = 16;
constexpr uint32_t kMode2DataAt = 24;

// Reads up to count bytes at offset, going on after short reads; the bytes read.
size_t ReadAt(int fd, uint8_t* out, size_t count, uint64_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace

SectorFileMedium::SectorFileMedium(const std::string& hostPath) {
  fd_ = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw std::invalid_argument(hostPath + ": " + std::strerror(errno));
  uint8_t head[kMode2DataAt] = {};
  if (ReadAt(fd_, head, sizeof head, 0) == sizeof head &&
      std::memcmp(head, kSync, sizeof kSync) == 0) {
    sectorBytes_ = kRawSectorBytes;
    if (head[kModeAt] == 1) {
      dataAt_ = kMode1DataAt;
    } else if (head[kModeAt] == 2) {
      dataAt_ = kMode2DataAt;
    } else {
      close(fd_);
      throw std::invalid_argument(hostPath + ": raw sectors of mode " +
                                  std::to_string(head[kModeAt]) + " hold no data");
    }
  }
}

SectorFileMedium::~SectorFileMedium() {
  close(fd_);
}

uint32_t SectorFileMedium::Read(uint64_t first, uint32_t count, uint8_t* out) {
  if (sectorBytes_ == kSectorBytes) {
    return static_cast<uint32_t>(
        ReadAt(fd_, out, size_t{count} * kSectorBytes, first * kSectorBytes) / kSectorBytes);
  }
  raw_.resize(size_t{count} * kRawSectorBytes);
  const uint32_t got = static_cast<uint32_t>(
      ReadAt(fd_, raw_.data(), raw_.size(), first * kRawSectorBytes) / kRawSectorBytes);
  for (uint32_t s = 0; s < got; ++s) {
    std::memcpy(out + size_t{s} * kSectorBytes, raw_.data() + size_t{s} * kRawSectorBytes + dataAt_,
                kSectorBytes);
  }
  return got;
}

}  // namespace dos
