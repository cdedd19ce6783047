// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every host file a medium reads (an image, a sheet, a file a sheet names, the image beside a
// CloneCD or Alcohol sheet, an archive) is opened here. Only a regular file is taken, and the
// open itself never waits: a FIFO named like an image would otherwise hold the command until
// something writes into it, and a device such as /dev/zero would be read as a disc.
#include <cstdint>
#include <string>

namespace dos {

struct RegularFile {
  int fd = -1;        // open for reading, close-on-exec; -1 when refused
  uint64_t size = 0;  // its size when opened
  std::string why;    // why it was refused: the host's error, or "not a regular file"
};

RegularFile OpenRegularFile(const std::string& path);

}  // namespace dos
