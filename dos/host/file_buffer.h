// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The buffer of a host file: 64 KiB at the start of a page, the host copies whole pages
// between it and its cache much faster so (three times, on some processors). The blocks of
// files closed are kept for the next ones: a block freed at the top of the heap goes back to
// the host, and the next file's would then cost two system calls and fresh pages. Two files
// are open at a time in a conversion, the copy with three buffers once it has filled one.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "dos/host/file_system_traits.h"

namespace dos {

class FileBuffer {
 public:
  static constexpr size_t kBytes = 64 * 1024;

  // No buffer.
  FileBuffer() = default;
  // A buffer, a kept block when there is one. Left uninitialised: only bytes read from the
  // host or handed over by the program are ever looked at, and untouched pages need not
  // become resident.
  static FileBuffer Take();
  // Keeps the block for the next file.
  ~FileBuffer();
  FileBuffer(FileBuffer&&) = default;
  FileBuffer& operator=(FileBuffer&& other) = default;

  uint8_t* Bytes() const { return bytes_; }

 private:
  static constexpr size_t kBlockBytes = kBytes + kHostPageBytes;  // holds a buffer at a page
  static constexpr size_t kKeptBlocks = 4;

  std::unique_ptr<uint8_t[]> block_;
  uint8_t* bytes_ = nullptr;  // kBytes in block_, at the start of a page
};

}  // namespace dos
