#pragma once
// A file of the host behind a DOS handle.
//
// A regular file is read ahead and written behind through a buffer of its own, so that the
// system's 128-byte calls cost a copy, not a system call; the handle still sees exactly DOS's
// counts, positions and end of file. Space for the bytes held back is reserved on the host
// (fallocate, keeping the size) when a buffer is started, ahead in extents that grow as the file
// does, so that a full disc shows as a short count at the very write that does not fit; what is
// reserved past the end is given back behind the close (held_space.h); where the host cannot
// reserve, writes go straight through. A write-back that still fails makes the next write or the
// close fail with 29.
//
// Devices, pipes and the host's standard files are not buffered: every call is one host call.
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "dos/drives/open_file.h"

namespace dos {

class HostFile final : public OpenFile {
 public:
  static constexpr size_t kBufferBytes = 64 * 1024;
  static constexpr size_t kPageBytes = 4096;
  static constexpr size_t kBlockBytes = kBufferBytes + kPageBytes;  // holds a buffer at a page
  // The extents of host space reserved ahead for a file being written: the first is one page,
  // each next one kReserveGrowth times the last, up to kReserveMaxBytes. Space held past the
  // end of a closed file costs the host a truncation, whatever its size, while a file that ends
  // in the page held for it holds nothing past its end; every reservation is a system call, so
  // a long file is reserved in few large extents.
  static constexpr size_t kReserveFirstBytes = kPageBytes;
  static constexpr size_t kReserveGrowth = 16;
  static constexpr size_t kReserveMaxBytes = 4 * 1024 * 1024;

  // Takes `fd` over (closes it at Close) when `owned`; the host's standard files are not.
  HostFile(int fd, bool owned);
  // The same for a file whose status `st` the caller has just taken.
  HostFile(int fd, bool owned, const struct stat& st);
  // A regular file that a create has just made, empty, in a directory on `device`: its
  // status is not asked, and its identity is asked of the host only once another handle
  // needs it.
  static std::unique_ptr<HostFile> MadeByCreate(int fd, dev_t device);
  ~HostFile() override;

  // The identity of the file of that status for the sharing rule: empty but for a regular file.
  static FileIdentity IdentityOf(const struct stat& st);

  ErrorOr<uint16_t> Read(uint8_t* dst, uint16_t count) override;
  ErrorOr<uint16_t> Write(const uint8_t* src, uint16_t count) override;
  ErrorOrVoid Truncate() override;
  ErrorOr<uint32_t> Seek(int32_t offset, SeekOrigin origin) override;
  ErrorOrVoid Close() override;

  bool IsDevice() const override { return device_; }
  bool IsTerminal() const override { return terminal_; }
  int HostDescriptor() const override { return fd_; }
  FileIdentity Identity() const override;
  bool NewlyCreated() const override { return identityPending_; }
  bool Written() const override { return written_; }
  void SetShared() override;

  // For the inline paths of 3Fh and 40h, which copy the bytes themselves. HoldsRead: the
  // read-ahead holds the next `count` bytes; HasRoom: `count` bytes written continue the
  // write-behind and leave room in it (space for which is reserved already). After a yes,
  // TakeRead and TakeRoom count the bytes as read or written and answer where they lie or go.
  bool HoldsRead(uint16_t count) const { return count <= readable_; }
  bool HasRoom(uint16_t count) const { return count < writable_; }
  const uint8_t* TakeRead(uint16_t count) {
    const uint8_t* at = window_;
    window_ += count;
    readable_ -= count;
    pos_ += count;
    return at;
  }
  uint8_t* TakeRoom(uint16_t count) {
    uint8_t* at = window_;
    window_ += count;
    writable_ -= count;
    bufferBytes_ += count;
    pos_ += count;
    return at;
  }

 private:
  enum class Buffer : uint8_t { kEmpty, kReadAhead, kWriteBehind };

  ErrorOr<uint16_t> StreamRead(uint8_t* dst, uint16_t count);
  // Writes at the file position (pwrite, moving pos_) or at the host's own (write).
  ErrorOr<uint16_t> HostWrite(const uint8_t* src, uint16_t count, bool atPosition);
  ErrorOr<uint16_t> BufferedWrite(const uint8_t* src, uint16_t count);
  // Space held from `position` on, for one byte at least.
  bool ReserveAt(uint64_t position);
  ErrorOrVoid WriteBack();
  // The size of a short file, learned by reading it whole into the read-ahead; none where the
  // file's status must say.
  std::optional<uint64_t> SizeByReading();
  void DropReadAhead();
  // Points the window of the inline paths at the buffer as the file now stands.
  void SyncWindow();
  // Calls SyncWindow when it goes out of scope: every call that takes the full path ends so.
  struct Resync;

  int fd_;
  bool owned_;
  bool positioned_ = false;  // a regular file: read and written at pos_ with pread/pwrite
  bool device_ = false;
  bool terminal_ = false;
  bool buffered_ = false;
  bool reserveUnsupported_ = false;
  bool written_ = false;
  bool pagesWhole_ = false;    // the host's blocks are pages or larger
  bool endByReading_ = false;  // see SizeByReading
  mutable FileIdentity identity_;
  mutable bool identityPending_ = false;  // see MadeByCreate

  uint64_t pos_ = 0;
  std::unique_ptr<uint8_t[]> bufferBlock_;  // holds buffer_, one page longer
  uint8_t* buffer_ = nullptr;               // kBufferBytes, at the start of a page
  Buffer use_ = Buffer::kEmpty;
  uint64_t bufferStart_ = 0;  // file position of buffer_[0]
  size_t bufferBytes_ = 0;
  uint64_t reservedStart_ = 0;  // the host holds space from here
  uint64_t reservedEnd_ = 0;    // up to here
  uint64_t heldEnd_ = 0;  // the end of every reservation asked for, given back after the close
  uint64_t reserveStep_ = kReserveFirstBytes;  // the extent the next reservation asks for
  std::optional<DosError> pendingError_;

  // The buffer as the inline paths see it: `window_` is the byte at pos_, followed by
  // `readable_` bytes read ahead, or by `writable_` bytes of room for writing behind (with no
  // failed write-back pending). Both are 0 whenever a call must take the full path.
  uint8_t* window_ = nullptr;
  uint32_t readable_ = 0;
  uint32_t writable_ = 0;
};

}  // namespace dos
