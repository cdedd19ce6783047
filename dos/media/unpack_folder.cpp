// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/unpack_folder.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace dos {
namespace {

constexpr uint64_t kMostMargin = uint64_t{64} << 20;

uint64_t FileSystemRoom(int fd) {
  struct statvfs fs {};
  if (fstatvfs(fd, &fs) != 0) return UINT64_MAX;  // the write itself will tell
  const uint64_t free = uint64_t{fs.f_bavail} * fs.f_frsize;
  const uint64_t margin = std::min(kMostMargin, uint64_t{fs.f_blocks} * fs.f_frsize / 8);
  return free > margin ? free - margin : 0;
}

RoomProbe probe = FileSystemRoom;

}  // namespace

std::string UnpackFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

int UnnamedFile() {
  const std::string folder = UnpackFolder();
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = folder + "/catconv-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

uint64_t RoomBeside(int fd) {
  return probe(fd);
}

void SetRoomProbe(RoomProbe replacement) {
  probe = replacement != nullptr ? replacement : FileSystemRoom;
}

}  // namespace dos
