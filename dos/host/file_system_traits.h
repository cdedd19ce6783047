// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the file system of a regular file promises, told by its type (statfs's magic number)
// and asked once per device.
#include <sys/types.h>

#include <cstddef>

namespace dos {

// A page of the host's memory and of its file cache.
inline constexpr size_t kHostPageBytes = 4096;

struct FileSystemTraits {
  // A write holds the host space of every page it touches, from then on: ext4 with blocks of
  // a page or more (delayed allocation reserves a whole block for a page written; without it,
  // the block is allocated) and tmpfs (a page is allocated whole).
  bool pagesWhole = false;
  // A read that returns fewer bytes than asked has met the end of the file: the local file
  // systems, whose reads are never cut short otherwise (a network or user-space one may be).
  bool shortReadIsEnd = false;
};

// The traits of the file system on `device`, which holds the file open at `fd`.
FileSystemTraits TraitsOf(int fd, dev_t device);

}  // namespace dos
