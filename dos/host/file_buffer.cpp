// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/host/file_buffer.h"

#include <utility>
#include <vector>

namespace dos {
namespace {

thread_local std::vector<std::unique_ptr<uint8_t[]>> keptBlocks;

}  // namespace

FileBuffer FileBuffer::Take() {
  FileBuffer buffer;
  if (keptBlocks.empty()) {
    buffer.block_ = std::unique_ptr<uint8_t[]>(new uint8_t[kBlockBytes]);
  } else {
    buffer.block_ = std::move(keptBlocks.back());
    keptBlocks.pop_back();
  }
  const auto at = reinterpret_cast<uintptr_t>(buffer.block_.get());
  buffer.bytes_ = buffer.block_.get() + (kHostPageBytes - at % kHostPageBytes) % kHostPageBytes;
  return buffer;
}

FileBuffer::~FileBuffer() {
  if (block_ && keptBlocks.size() < kKeptBlocks) keptBlocks.push_back(std::move(block_));
}

}  // namespace dos
