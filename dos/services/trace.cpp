// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/services/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "dos/host/host_file.h"
#include "dos/host/run_locks.h"
#include "dos/message_text.h"

namespace dos {

void Trace::Open(const std::string& path) {
  // Opened without waiting: a FIFO that nobody reads would hold the command before its run
  // began, where no stop signal is taken yet; it is a trace that cannot be written.
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int error = errno;
    struct stat st {};
    const bool unreadFifo = error == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    throw std::invalid_argument("trace file " + path + ": " +
                                (unreadFifo ? "a FIFO that nobody reads" : HostReason(error)));
  }
  struct stat st {};
  if (fstat(fd_, &st) == 0) {
    identity_ = HostFile::IdentityOf(st);
    heldContents_ = S_ISREG(st.st_mode) && st.st_size > 0;
    // The trace's writes wait for a slow reader as before.
    if (!S_ISREG(st.st_mode)) fcntl(fd_, F_SETFL, O_WRONLY);
  }
  // For other runs too the trace is a file being written.
  (void)run_locks::Take(fd_, true);
}

Trace::~Trace() {
  Flush();
  if (fd_ >= 0) close(fd_);
}

void Trace::GiveWay() {
  if (written_ || !heldContents_) return;
  gaveWay_ = true;
  pending_.clear();
  close(fd_);
  fd_ = -1;
}

void Trace::Line(uint16_t ax, std::string_view account) {
  char head[6];
  std::snprintf(head, sizeof head, "%04X ", ax);
  pending_.append(head, 5);
  pending_.append(account);
  pending_.push_back('\n');
  if (pending_.size() >= 64 * 1024) Flush();
}

void Trace::Note(std::string_view text) {
  if (!On()) return;
  pending_.append(text);
  pending_.push_back('\n');
}

void Trace::Flush() {
  // What the file held goes only now, with the first lines (a device or a pipe has nothing to
  // empty, so a refusal is no matter).
  if (fd_ >= 0 && !written_ && !pending_.empty()) {
    written_ = true;
    if (heldContents_ && ftruncate(fd_, 0) != 0) error_ = errno;
  }
  size_t done = 0;
  while (fd_ >= 0 && error_ == 0 && done < pending_.size()) {
    const ssize_t r = write(fd_, pending_.data() + done, pending_.size() - done);
    if (r < 0 && errno == EINTR) continue;
    // A write that takes nothing is a full disc's.
    if (r <= 0) error_ = r < 0 ? errno : ENOSPC;
    if (r > 0) done += static_cast<size_t>(r);
  }
  pending_.clear();
}

}  // namespace dos
