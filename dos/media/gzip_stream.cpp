// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/gzip_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/loaded_library.h"
#include "dos/message_text.h"

namespace dos {
namespace {

// clang-format off
#define CATCONV_ZLIB_FUNCTIONS(F) \
  F(inflate) \
  F(inflateEnd) \
  F(inflateInit2_) \
  F(inflateReset)
// clang-format on

CATCONV_LOADED_LIBRARY(Libz, Zlib, CATCONV_LIBZ_SONAME, "a gzip file", CATCONV_ZLIB_FUNCTIONS)

constexpr uint8_t kMagic[] = {0x1F, 0x8B};
constexpr size_t kInputBytes = 256 * 1024;
// zlib reads a gzip header and trailer around the deflated data with these window bits.
constexpr int kGzipWindow = 16 + MAX_WBITS;

}  // namespace

bool IsGzip(int fd) {
  uint8_t head[sizeof kMagic];
  return pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

GzipStream::GzipStream(int fd) : fd_(fd), in_(kInputBytes) {
  if (Zlib().inflateInit2_(&z_, kGzipWindow, ZLIB_VERSION, static_cast<int>(sizeof z_)) != Z_OK)
    Fail("zlib cannot start");
}

GzipStream::~GzipStream() {
  Zlib().inflateEnd(&z_);
}

ssize_t GzipStream::Fail(const std::string& why) {
  if (why_.empty()) why_ = "gzip: " + why;
  return -1;
}

ssize_t GzipStream::Read(uint8_t* out, size_t size) {
  if (!why_.empty()) return -1;
  z_.next_out = out;
  const uInt wanted = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
  z_.avail_out = wanted;
  while (z_.avail_out > 0 && !ended_) {
    if (z_.avail_in == 0) {
      const ssize_t got = pread(fd_, in_.data(), in_.size(), static_cast<off_t>(at_));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Fail(HostReason(errno));
      if (got == 0) {
        if (!betweenMembers_) return Fail("cut short");
        ended_ = true;
        break;
      }
      at_ += static_cast<uint64_t>(got);
      z_.next_in = in_.data();
      z_.avail_in = static_cast<uInt>(got);
    }
    if (betweenMembers_) {
      // Tape blocks pad a file with zeros; anything else after a member is another member.
      if (!padding_ && z_.next_in[0] == kMagic[0]) {
        betweenMembers_ = false;
        Zlib().inflateReset(&z_);
        continue;
      }
      padding_ = true;
      if (std::any_of(z_.next_in, z_.next_in + z_.avail_in, [](uint8_t b) { return b != 0; }))
        return Fail("data after its end");
      z_.avail_in = 0;
      continue;
    }
    const int status = Zlib().inflate(&z_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      betweenMembers_ = true;
    } else if (status != Z_OK && !(status == Z_BUF_ERROR && z_.avail_in == 0)) {
      return Fail(z_.msg != nullptr ? z_.msg : "damaged data");
    }
  }
  return static_cast<ssize_t>(wanted - z_.avail_out);
}

}  // namespace dos
