// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dos/host/file_system_traits.h"
#include "dos/host/host_errors.h"
#include "dos/host/run_locks.h"
#include "dos/run_ended.h"
#include "dos/stop_signals.h"

namespace dos {

struct HostFile::Resync {
  HostFile& file;
  ~Resync() { file.SyncWindow(); }
};

void HostFile::SyncWindow() {
  readable_ = 0;
  writable_ = 0;
  window_ = nullptr;
  if (use_ == Buffer::kReadAhead && pos_ >= bufferStart_ && pos_ < bufferStart_ + bufferBytes_) {
    window_ = buffer_ + (pos_ - bufferStart_);
    readable_ = static_cast<uint32_t>(bufferStart_ + bufferBytes_ - pos_);
  } else if (use_ == Buffer::kWriteBehind && pos_ == bufferStart_ + bufferBytes_ &&
             !pendingError_ && reserved_.Holds(pos_)) {
    // Only as far as space is held for it.
    window_ = buffer_ + bufferBytes_;
    writable_ = static_cast<uint32_t>(
        std::min<uint64_t>(kBufferBytes - bufferBytes_, reserved_.End() - pos_));
  }
}

namespace {

struct stat StatusOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) st.st_mode = 0;  // of no kind: neither device nor regular file
  return st;
}

}  // namespace

FileIdentity HostFile::IdentityOf(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return {};  // devices and pipes never conflict
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), {}};
}

HostFile::HostFile(int fd, bool owned) : HostFile(fd, owned, StatusOf(fd)) {}

HostFile::HostFile(int fd, bool owned, const struct stat& st) : fd_(fd), owned_(owned) {
  device_ = S_ISCHR(st.st_mode);
  if (S_ISREG(st.st_mode)) {
    const FileSystemTraits traits = TraitsOf(fd, st.st_dev);
    pagesWhole_ = traits.pagesWhole;
    // A file that fits in the read-ahead is read whole when its size is asked (Seek).
    endByReading_ = traits.shortReadIsEnd && static_cast<uint64_t>(st.st_size) < kBufferBytes;
    shortReadIsEnd_ = traits.shortReadIsEnd;
    identity_ = IdentityOf(st);
    // The host's standard files share their position with whoever started us, so they keep
    // the host's own position instead of one of ours.
    positioned_ = owned_;
    buffered_ = owned_;
  }
  terminal_ = device_ && isatty(fd_);
  if (!positioned_) {
    const int flags = fcntl(fd_, F_GETFL);
    nonBlocking_ = flags >= 0 && (flags & O_NONBLOCK) != 0;
  }
  if (buffered_) {
    bufferBlock_ = FileBuffer::Take();
    buffer_ = bufferBlock_.Bytes();
  }
}

std::unique_ptr<HostFile> HostFile::MadeByCreate(int fd, dev_t device) {
  struct stat st {};
  st.st_mode = S_IFREG;
  st.st_dev = device;
  auto file = std::make_unique<HostFile>(fd, true, st);
  file->identityPending_ = true;
  return file;
}

bool HostFile::ShareForReading() {
  return !owned_ || device_ || run_locks::Take(fd_, false);
}

FileIdentity HostFile::Identity() const {
  if (identityPending_) {
    struct stat st {};
    if (fstat(fd_, &st) == 0) identity_ = IdentityOf(st);
    identityPending_ = false;
  }
  return identity_;
}

HostFile::~HostFile() {
  if (fd_ >= 0) (void)Close();
}

void HostFile::DropReadAhead() {
  if (use_ == Buffer::kReadAhead) {
    use_ = Buffer::kEmpty;
    bufferBytes_ = 0;
  }
}

void HostFile::SetShared() {
  const Resync resync{*this};
  if (use_ == Buffer::kWriteBehind) {
    ErrorOrVoid r = WriteBack();
    if (r.IsError()) pendingError_ = r.Error();
  }
  DropReadAhead();
  buffered_ = false;
}

// A pipe, a FIFO or a terminal may have nothing to read for ever. The wait for its bytes takes
// the stop signals (WaitForInput), so that one that comes before any byte ends the run there,
// the call not made, as at the next call; bytes read are the program's. A descriptor that does
// not wait is read first and waited on only when it has nothing: poll takes a FIFO that has
// had no writer yet for one that waits, where read finds its end.
ErrorOr<uint16_t> HostFile::StreamRead(uint8_t* dst, uint16_t count) {
  if (count == 0) return uint16_t{0};
  for (bool wait = !nonBlocking_;; wait = true) {
    if (wait && !stop_signals::WaitForInput(fd_))
      throw RunEnded::BySignal(stop_signals::Recorded());
    const ssize_t r = read(fd_, dst, count);
    if (r >= 0) return static_cast<uint16_t>(r);
    if (errno == EINTR && stop_signals::Recorded() != 0)
      throw RunEnded::BySignal(stop_signals::Recorded());
    if (errno != EINTR && errno != EAGAIN) return FromErrno(errno, HostOp::kRead);
  }
}

// Hands the bytes to the host until all are taken or the disc is full. A host error after some
// bytes went out is a short count, as DOS reports a write that stopped part way. A character
// device has no disc to fill: whatever it refuses (ENOSPC from /dev/full, EIO) is a write
// fault, which the program reports, where a short count would pass unseen on a device.
ErrorOr<uint16_t> HostFile::HostWrite(const uint8_t* src, uint16_t count, bool atPosition) {
  uint16_t done = 0;
  while (done < count) {
    const ssize_t r = atPosition ? pwrite(fd_, src + done, count - done, static_cast<off_t>(pos_))
                                 : write(fd_, src + done, count - done);
    if (r > 0) {
      if (atPosition) pos_ += static_cast<uint64_t>(r);
      done = static_cast<uint16_t>(done + r);
      written_ = true;
      // A stop signal cut short a write that waits (a pipe's, a device's; never a file's): the
      // rest would wait again, for a reader that may never come. The program is told what went
      // out, and its next call ends the run.
      if (!atPosition && stop_signals::Recorded() != 0) break;
      continue;
    }
    if (r < 0 && errno == EINTR) {
      const int sig = atPosition ? 0 : stop_signals::Recorded();
      if (sig == 0) continue;
      if (done > 0) break;
      // Nothing went out: the call is not made, and the run ends here.
      throw RunEnded::BySignal(sig);
    }
    if (r < 0 && (device_ || (!IsDiscFull(errno) && done == 0)))
      return FromErrno(errno, HostOp::kWrite);
    break;
  }
  return done;
}

ErrorOr<uint16_t> HostFile::Read(uint8_t* dst, uint16_t count) {
  if (HoldsRead(count)) {
    std::memcpy(dst, TakeRead(count), count);
    return count;
  }
  if (!positioned_) return StreamRead(dst, count);
  const Resync resync{*this};
  if (use_ == Buffer::kWriteBehind) {
    ErrorOrVoid r = WriteBack();
    if (r.IsError()) return r.Error();
  }
  uint16_t done = 0;
  while (done < count) {
    const uint16_t want = static_cast<uint16_t>(count - done);
    if (use_ == Buffer::kReadAhead && pos_ >= bufferStart_ && pos_ < bufferStart_ + bufferBytes_) {
      const size_t n = std::min<uint64_t>(want, bufferStart_ + bufferBytes_ - pos_);
      std::memcpy(dst + done, buffer_ + (pos_ - bufferStart_), n);
      pos_ += n;
      done = static_cast<uint16_t>(done + n);
      continue;
    }
    // A read that the read-ahead served in part, the read that filled it having met the end:
    // it ends there. One that starts at the end asks the host, which may have more by now.
    if (done > 0 && use_ == Buffer::kReadAhead && readAheadToEnd_ &&
        pos_ == bufferStart_ + bufferBytes_) {
      break;
    }
    uint8_t* into = buffered_ ? buffer_ : dst + done;
    const size_t size = buffered_ ? kBufferBytes : want;
    const ssize_t r = pread(fd_, into, size, static_cast<off_t>(pos_));
    if (r < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;
      return FromErrno(errno, HostOp::kRead);
    }
    if (r == 0) break;
    if (buffered_) {
      use_ = Buffer::kReadAhead;
      bufferStart_ = pos_;
      bufferBytes_ = static_cast<size_t>(r);
      readAheadToEnd_ = shortReadIsEnd_ && bufferBytes_ < kBufferBytes;
    } else {
      pos_ += static_cast<uint64_t>(r);
      done = static_cast<uint16_t>(done + r);
    }
  }
  return done;
}

ErrorOr<uint16_t> HostFile::BufferedWrite(const uint8_t* src, uint16_t count) {
  if (use_ == Buffer::kWriteBehind && pos_ != bufferStart_ + bufferBytes_) {
    ErrorOrVoid r = WriteBack();
    if (r.IsError()) return r.Error();
  }
  uint16_t done = 0;
  if (use_ != Buffer::kWriteBehind && reserved_.None() && pagesWhole_) {
    // A file's first write goes straight to the host, which gives the short count of a full
    // disc itself and holds the space of the page from then on: the rest of that page needs
    // no reservation, and a file that ends in it none at all.
    const uint64_t start = pos_;
    const uint64_t pageEnd = (start / kHostPageBytes + 1) * kHostPageBytes;
    const auto n = static_cast<uint16_t>(std::min<uint64_t>(count, pageEnd - start));
    ErrorOr<uint16_t> first = HostWrite(src, n, true);
    if (first.IsError() || first.Value() < n) return first;
    done = n;
    // The buffer holds those bytes too when they start a page, so that its write-backs stay on
    // whole pages, which the host copies faster.
    const bool fromPage = start % kHostPageBytes == 0;
    reserved_.HeldByWrite(fromPage ? start : pos_, pageEnd);
    if (fromPage) {
      std::memcpy(buffer_, src, n);
      use_ = Buffer::kWriteBehind;
      bufferStart_ = start;
      bufferBytes_ = n;
    }
  }
  while (done < count) {
    if (!reserved_.At(fd_, pos_)) {
      // No space held for what follows: it goes straight to the host after the bytes held,
      // which gives the short count of a full disc at this very call.
      ErrorOrVoid back = WriteBack();
      if (back.IsError()) return back.Error();
      ErrorOr<uint16_t> rest = HostWrite(src + done, static_cast<uint16_t>(count - done), true);
      if (rest.IsError()) return done > 0 ? ErrorOr<uint16_t>(done) : rest;
      return static_cast<uint16_t>(done + rest.Value());
    }
    if (use_ != Buffer::kWriteBehind) {
      use_ = Buffer::kWriteBehind;
      bufferStart_ = pos_;
      bufferBytes_ = 0;
    }
    const size_t n = std::min<uint64_t>(
        {static_cast<uint64_t>(count - done), kBufferBytes - bufferBytes_, reserved_.End() - pos_});
    std::memcpy(buffer_ + bufferBytes_, src + done, n);
    bufferBytes_ += n;
    pos_ += n;
    done = static_cast<uint16_t>(done + n);
    written_ = true;
    if (bufferBytes_ == kBufferBytes) {
      ErrorOrVoid r = HandOver();
      if (r.IsError()) return r.Error();
    }
  }
  return done;
}

ErrorOr<uint16_t> HostFile::Write(const uint8_t* src, uint16_t count) {
  if (HasRoom(count)) {
    std::memcpy(TakeRoom(count), src, count);
    return count;
  }
  const Resync resync{*this};
  // A write-back that has failed by now is this write's error.
  for (Back& back : backs_) {
    if (back.inFlight && writer_thread::Done(back.job)) Await(back);
  }
  if (ErrorOrVoid failed = TakePendingError(); failed.IsError()) return failed.Error();
  if (!positioned_) return HostWrite(src, count, false);
  DropReadAhead();
  if (!buffered_) return HostWrite(src, count, true);
  return BufferedWrite(src, count);
}

void HostFile::Await(Back& back) {
  if (!back.inFlight) return;
  back.inFlight = false;
  if (!writer_thread::Await(back.job) && !pendingError_) pendingError_ = DosError::kWriteFault;
}

void HostFile::AwaitBack() {
  for (Back& back : backs_) Await(back);
}

ErrorOrVoid HostFile::WriteBack() {
  AwaitBack();
  if (use_ != Buffer::kWriteBehind) return Unit{};
  const bool complete = writer_thread::WriteAll(fd_, buffer_, bufferBytes_, bufferStart_);
  use_ = Buffer::kEmpty;
  bufferBytes_ = 0;
  if (!complete) return DosError::kWriteFault;
  return Unit{};
}

// A file that fills its buffers faster than the host takes them waits here for the oldest.
ErrorOrVoid HostFile::HandOver() {
  Back& back = backs_[nextBack_];
  Await(back);
  back.job.fd = fd_;
  back.job.bytes = buffer_;
  back.job.count = bufferBytes_;
  back.job.offset = bufferStart_;
  if (!writer_thread::Start(back.job)) return WriteBack();
  back.inFlight = true;
  nextBack_ = (nextBack_ + 1) % backs_.size();
  if (back.block.Bytes() == nullptr) back.block = FileBuffer::Take();
  std::swap(bufferBlock_, back.block);
  buffer_ = bufferBlock_.Bytes();
  bufferStart_ += bufferBytes_;
  bufferBytes_ = 0;
  return TakePendingError();
}

ErrorOrVoid HostFile::TakePendingError() {
  if (!pendingError_) return Unit{};
  const DosError e = *pendingError_;
  pendingError_.reset();
  return e;
}

ErrorOrVoid HostFile::Truncate() {
  const Resync resync{*this};
  if (!positioned_) {
    // The host's own files and devices: as far as the host lets us.
    if (!device_ && ftruncate(fd_, lseek(fd_, 0, SEEK_CUR)) != 0 && errno != EINVAL) {
      return FromErrno(errno, HostOp::kWrite);
    }
    return Unit{};
  }
  ErrorOrVoid r = WriteBack();
  if (r.IsError()) return r;
  DropReadAhead();
  if (ftruncate(fd_, static_cast<off_t>(pos_)) != 0) return FromErrno(errno, HostOp::kWrite);
  written_ = true;
  return Unit{};
}

// A program asks a file's size by seeking to its end, mostly to read it from the start next.
// A short file is then read whole into the read-ahead, whose next reads take it from there: a
// read that comes back short has met the file's end as it is at this moment, which is what
// the file's status would have said, and one host call does the work of two.
std::optional<uint64_t> HostFile::SizeByReading() {
  if (!endByReading_ || !buffered_ || use_ != Buffer::kEmpty) return std::nullopt;
  ssize_t r;
  do {
    r = pread(fd_, buffer_, kBufferBytes, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return std::nullopt;  // not open for reading: the status says
  use_ = Buffer::kReadAhead;
  bufferStart_ = 0;
  bufferBytes_ = static_cast<size_t>(r);
  readAheadToEnd_ = bufferBytes_ < kBufferBytes;
  if (bufferBytes_ == kBufferBytes) return std::nullopt;  // grown since it was opened
  return static_cast<uint64_t>(r);
}

ErrorOr<uint32_t> HostFile::Seek(int32_t offset, SeekOrigin origin) {
  const Resync resync{*this};
  if (!positioned_) {
    const int whence = origin == SeekOrigin::kStart ? SEEK_SET
                       : origin == SeekOrigin::kEnd ? SEEK_END
                                                    : SEEK_CUR;
    const off_t r = lseek(fd_, offset, whence);
    if (r < 0) {
      // Devices and pipes have no position; DOS answers 0 for them.
      if (errno == ESPIPE) return uint32_t{0};
      return FromErrno(errno, HostOp::kRead);
    }
    return static_cast<uint32_t>(r);
  }
  uint64_t base = 0;
  if (origin == SeekOrigin::kCurrent) base = pos_;
  if (origin == SeekOrigin::kEnd) {
    const std::optional<uint64_t> size = SizeByReading();
    if (size) {
      base = *size;
    } else {
      struct stat st {};
      if (fstat(fd_, &st) != 0) return FromErrno(errno, HostOp::kRead);
      base = static_cast<uint64_t>(st.st_size);
      if (use_ == Buffer::kWriteBehind) base = std::max(base, bufferStart_ + bufferBytes_);
    }
  }
  // DOS keeps the position as 32 bits and wraps it; a position past the end reads nothing.
  pos_ = static_cast<uint32_t>(base + static_cast<uint64_t>(static_cast<int64_t>(offset)));
  return static_cast<uint32_t>(pos_);
}

ErrorOrVoid HostFile::Close() {
  const Resync resync{*this};
  ErrorOrVoid result = Unit{};
  AwaitBack();
  if (pendingError_) result = *pendingError_;
  ErrorOrVoid back = WriteBack();
  if (back.IsError()) result = back;
  // Kept for the next file that fills one.
  for (Back& b : backs_) (void)std::exchange(b.block, FileBuffer{});
  if (const uint64_t heldEnd = reserved_.TakeHeldEnd(); heldEnd > 0) {
    // Give back the space reserved past the end of the file, also what a reservation that
    // failed may have taken before it gave up. A file that no other handle shares is given
    // back behind the close: nothing else writes it until it is created again, which waits.
    const int copy = buffered_ ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
    if (copy >= 0) {
      // The file is closed for other runs now, not when the space is given back.
      run_locks::Release(copy);
      held_space::GiveBackLater(copy, heldEnd, Identity());
    } else {
      held_space::GiveBackNow(fd_, heldEnd);
    }
  }
  if (owned_ && fd_ >= 0 && close(fd_) != 0 && errno != EINTR && !result.IsError()) {
    result = FromErrno(errno, HostOp::kWrite);
  }
  fd_ = -1;
  return result;
}

}  // namespace dos
