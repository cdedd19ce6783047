// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file or device open through a DOS handle, whatever kind of drive it came from.
#include <cstdint>
#include <string>

#include "dos/error_or.h"

namespace dos {

// Which file a handle refers to, for the sharing rule: two handles with the same non-empty
// identity refer to the same file. A host file is known by its device and inode, a file
// inside an image by the image's and its path there; devices have the empty identity and
// never conflict.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;  // never 0 for a host file
  std::string pathInImage;
  bool Empty() const { return inode == 0 && pathInImage.empty(); }
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class SeekOrigin : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

class OpenFile {
 public:
  virtual ~OpenFile() = default;

  // Up to `count` bytes at the file position; 0 at the end of the file.
  virtual ErrorOr<uint16_t> Read(uint8_t* dst, uint16_t count) = 0;
  // The count written; a disc that cannot take it all gives a smaller count, not an error.
  virtual ErrorOr<uint16_t> Write(const uint8_t* src, uint16_t count) = 0;
  // A write of 0 bytes: DOS cuts the file at the file position.
  virtual ErrorOrVoid Truncate() = 0;
  // The new position, which DOS keeps as 32 bits.
  virtual ErrorOr<uint32_t> Seek(int32_t offset, SeekOrigin origin) = 0;
  // Writes back whatever is held for the file and releases it; a write that failed on the way
  // shows here at the latest.
  virtual ErrorOrVoid Close() = 0;

  virtual bool IsDevice() const = 0;
  virtual bool IsTerminal() const { return false; }
  virtual int HostDescriptor() const { return -1; }
  virtual FileIdentity Identity() const { return {}; }
  // True for a file that its create has just made: no other handle can refer to it yet.
  virtual bool NewlyCreated() const { return false; }
  // True once a write reached the file through this handle (bit 6 of 4400h is its opposite).
  virtual bool Written() const { return false; }
  // Another handle refers to the same file: from now on every call goes straight to the host,
  // so that each handle sees what the other wrote.
  virtual void SetShared() {}
  // Marks the file as read by this run for other runs (run_locks.h); false when another run
  // is writing it.
  virtual bool ShareForReading() { return true; }
  // The bytes that a buffer of the file holds from the file position on, which reads return
  // without going further (`count` of them at `bytes`), and how many before them it still holds
  // (`behind`); none for a file without such a buffer. TakeHeld counts that many as read.
  struct HeldBytes {
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    uint32_t behind = 0;
  };
  virtual HeldBytes HeldAhead() const { return {}; }
  virtual void TakeHeld(uint32_t) {}
};

}  // namespace dos
