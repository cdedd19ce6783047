// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file of the host behind a DOS handle.
//
// A regular file is read ahead and written behind through a buffer of its own, so that the
// system's 128-byte calls cost a copy, not a system call; the handle still sees exactly DOS's
// counts, positions and end of file. Space for the bytes held back is reserved on the host
// before they are taken (held_space.h), so that a full disc shows as a short count at the very
// write that does not fit. A full buffer is written back by the writer thread while the program
// fills another (writer_thread.h); every call that looks at the file's bytes on the host waits
// for those in flight first. A write-back that still fails makes a later write or the close fail
// with 29.
//
// Devices, pipes and the host's standard files are not buffered: every call is one host call,
// and one that waits (for bytes to read, for a reader) is ended by a stop signal.
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "dos/drives/open_file.h"
#include "dos/host/file_buffer.h"
#include "dos/host/held_space.h"
#include "dos/host/writer_thread.h"

namespace dos {

class HostFile final : public OpenFile {
 public:
  static constexpr size_t kBufferBytes = FileBuffer::kBytes;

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

  bool ShareForReading() override;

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
  // The inline paths' window: the bytes read ahead from the file position on, and those before
  // it that the read-ahead still holds; the room for writing behind.
  HeldBytes HeldAhead() const override {
    return {window_, readable_, readable_ != 0 ? static_cast<uint32_t>(window_ - buffer_) : 0};
  }
  void TakeHeld(uint32_t count) override {
    window_ += count;
    readable_ -= count;
    pos_ += count;
  }
  uint8_t* Room() const { return window_; }
  uint32_t Writable() const { return writable_; }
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
  // Writes the write-behind back here, after those in flight.
  ErrorOrVoid WriteBack();
  // Hands the full write-behind to the writer thread and goes on in a free buffer.
  ErrorOrVoid HandOver();
  // A buffer being written back, and its write.
  struct Back {
    FileBuffer block;
    writer_thread::Job job;
    bool inFlight = false;
  };
  // Waits for the write-backs in flight; one that failed is the error of a later write or the
  // close.
  void AwaitBack();
  void Await(Back& back);
  // The error of a write-back that failed, told once, to the call that takes it.
  ErrorOrVoid TakePendingError();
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
  bool nonBlocking_ = false;  // of a file read as it comes: its reads never wait (StreamRead)
  bool buffered_ = false;
  bool written_ = false;
  bool pagesWhole_ = false;      // the host's blocks are pages or larger
  bool endByReading_ = false;    // see SizeByReading
  bool shortReadIsEnd_ = false;  // the host's file system says so
  bool readAheadToEnd_ = false;  // the read-ahead holds the file to its end, as last read
  mutable FileIdentity identity_;
  mutable bool identityPending_ = false;  // see MadeByCreate

  uint64_t pos_ = 0;
  FileBuffer bufferBlock_;     // holds buffer_
  uint8_t* buffer_ = nullptr;  // kBufferBytes, at the start of a page
  Buffer use_ = Buffer::kEmpty;
  uint64_t bufferStart_ = 0;  // file position of buffer_[0]
  size_t bufferBytes_ = 0;
  held_space::Reservation reserved_;  // for the write-behind
  // Of a file that has filled its buffer: two in flight give the writer time to catch up with a
  // program that fills a buffer as fast as the host takes one.
  std::array<Back, 2> backs_;
  size_t nextBack_ = 0;  // the oldest in flight, or else one free
  std::optional<DosError> pendingError_;

  // The buffer as the inline paths see it: `window_` is the byte at pos_, followed by
  // `readable_` bytes read ahead, or by `writable_` bytes of room for writing behind (with no
  // failed write-back pending). Both are 0 whenever a call must take the full path.
  uint8_t* window_ = nullptr;
  uint32_t readable_ = 0;
  uint32_t writable_ = 0;
};

}  // namespace dos
