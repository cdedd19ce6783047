// SPDX-License-Identifier: GPL-3.0-or-later
#include "open_descriptors.h"

#include <filesystem>

namespace support {

std::map<std::string, std::string> OpenDescriptors() {
  std::map<std::string, std::string> open;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
    open[fd.path().filename()] = std::filesystem::read_symlink(fd.path(), ec).string();
  return open;
}

}  // namespace support
