// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host directory of a directory drive, and every open of a name beneath it.
//
// Names are opened relative to the directory's own descriptor with openat2 and
// RESOLVE_BENEATH, so that the kernel keeps every step of the walk inside the drive, also when
// another program swaps a directory on the way for a symbolic link while the walk goes on.
// Where openat2 is refused (an older kernel, a sandbox), the walk is made here part by part
// in the same way, each part opened from the directory before it without following links, and
// each link met read and walked in its place, at most 40 as the kernel's. RESOLVE_BENEATH
// refuses every absolute link, also one that points back inside, and every way out: such a
// name is walked here too, so that both walks give one answer, and a link out says nothing of
// what lies outside.
#include <string>
#include <vector>

#include "dos/error_or.h"

namespace dos {

class DriveRoot {
 public:
  // `hostDir` must be a directory; throws std::invalid_argument otherwise.
  explicit DriveRoot(const std::string& hostDir);
  ~DriveRoot();
  DriveRoot(const DriveRoot&) = delete;
  DriveRoot& operator=(const DriveRoot&) = delete;

  // Opens `path` (relative to the root, its parts separated by "/", without "." and ".."; ""
  // is the root itself) with the flags of open(2), O_CLOEXEC added and the mode 0666 for a
  // new file. -1 with errno on failure: EXDEV when the name leads outside the drive. `used`,
  // when given, receives the path opened: `path` itself, or the path inside that a link led
  // to.
  int Open(const std::string& path, int flags, std::string* used = nullptr) const;

  // For tests and benchmarks: while refused, drives made from then on walk names themselves,
  // as on a kernel without openat2.
  static void RefuseOpenat2(bool refuse);

  // The root's descriptor, for calls that only look (fstatat).
  int Descriptor() const { return fd_; }

  // `name` in the directory at `path`, as Open takes it.
  static std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "/" + name;
  }

 private:
  // The path inside the root from which the absolute link target `target` goes on; -1 with
  // EXDEV where it leads elsewhere, to something or to nothing.
  int EntryOf(const std::string& target, std::string* inside) const;
  // Open without openat2.
  int Walk(const std::string& path, int flags, std::string* used) const;

  std::string real_;  // real path, no trailing "/" (except for "/" itself)
  int fd_ = -1;
  bool beneath_ = false;  // the kernel has openat2
};

// The names in the directory open at `fd`, without "." and "..". Takes `fd` over.
ErrorOr<std::vector<std::string>> ReadNames(int fd);

}  // namespace dos
