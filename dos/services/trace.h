// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The --trace file: one line per DOS call, written in order. Lines are gathered in memory and
// written out when enough have piled up and at the end of every run, however it ends.
//
// The trace file is one of the run's files for the sharing rule: the program may not create it
// or open it with "deny write" access (handle_table.h). A file that was there before is emptied
// only when the first lines go out, so that one the program is refused before then (the
// exemption list, say, named as the trace by mistake) keeps its contents: the trace gives way.
// A write that the host refuses or cuts short stops the trace there; the failure is kept for
// the command to report.
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/drives/open_file.h"

namespace dos {

class Trace {
 public:
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace();

  // Opens the file, which the first lines written empty; throws std::invalid_argument with a
  // one-line reason when it cannot.
  void Open(const std::string& path);
  bool On() const { return fd_ >= 0; }
  // "AAAA account": AX at the call, four upper-case hexadecimal digits.
  void Line(uint16_t ax, std::string_view account);
  // A line that is no call's: it begins with "--", never with four hexadecimal digits.
  void Note(std::string_view text);
  void Flush();
  // The file's identity, empty for a device or a pipe.
  const FileIdentity& Identity() const { return identity_; }
  // The errno of the write that could not be made whole; 0 while every write was.
  int WriteError() const { return error_; }
  // The program was refused the trace's file: a file that held something before is left as it
  // was, and no more is traced, unless lines have already gone into it.
  void GiveWay();
  // Whether the trace gave way, and was not written at all.
  bool GaveWay() const { return gaveWay_; }

 private:
  int fd_ = -1;
  std::string pending_;
  FileIdentity identity_;
  int error_ = 0;
  bool heldContents_ = false;  // a regular file that was not empty at the open
  bool written_ = false;       // lines have gone out: the file is the trace now
  bool gaveWay_ = false;
};

}  // namespace dos
