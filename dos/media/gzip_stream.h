// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A gzip file's data, inflated with zlib and checked as `gzip -t` checks it: each member's
// CRC-32 and length against its trailer, members one after another, and nothing but zeros after
// the last. libarchive's own gzip reader leaves the trailer unchecked, so that a flipped bit in
// the data would read as good data.
#include <sys/types.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dos {

// True when the open file fd starts as a gzip file does.
bool IsGzip(int fd);

class GzipStream {
 public:
  // Reads the open file fd (not owned) from its start.
  explicit GzipStream(int fd);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Up to `size` bytes of the data into out; 0 at its end; -1 when the file is damaged, and
  // Why() says how.
  ssize_t Read(uint8_t* out, size_t size);
  const std::string& Why() const { return why_; }

 private:
  ssize_t Fail(const std::string& why);

  int fd_;
  uint64_t at_ = 0;  // the next byte of the file to read
  z_stream z_{};
  std::vector<uint8_t> in_;
  bool betweenMembers_ = false;  // a member ended; another or the file's end follows
  bool padding_ = false;         // zeros after the last member
  bool ended_ = false;
  std::string why_;
};

}  // namespace dos
