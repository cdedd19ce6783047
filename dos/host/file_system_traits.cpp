// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/host/file_system_traits.h"

#include <sys/vfs.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace dos {

// Tells the file system by its statfs magic number and remembers the answer per device, in a list
// of each thread's own that needs no lock.
FileSystemTraits TraitsOf(int fd, dev_t device) {
  thread_local std::vector<std::pair<dev_t, FileSystemTraits>> known;
  for (const auto& [dev, traits] : known) {
    if (dev == device) return traits;
  }
  constexpr long kExt4 = 0xEF53, kTmpfs = 0x01021994, kXfs = 0x58465342, kBtrfs = 0x9123683E;
  struct statfs fs {};
  FileSystemTraits traits;
  // When fstatfs fails, both traits stay false, and that answer is remembered for the device too.
  if (fstatfs(fd, &fs) == 0) {
    const long type = static_cast<long>(fs.f_type);
    // ext4 with 1024-byte blocks fails here, 1024 being under 4096, yet keeps shortReadIsEnd.
    traits.pagesWhole =
        (type == kExt4 || type == kTmpfs) && static_cast<uint64_t>(fs.f_bsize) >= kHostPageBytes;
    traits.shortReadIsEnd = type == kExt4 || type == kTmpfs || type == kXfs || type == kBtrfs;
  }
  known.emplace_back(device, traits);
  return traits;
}

}  // namespace dos
