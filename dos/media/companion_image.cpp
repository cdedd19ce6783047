// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/companion_image.h"

#include <dirent.h>
#include <sys/stat.h>

#include "dos/media/file_extension.h"
#include "dos/media/media_kinds.h"

namespace dos {

std::string CompanionImageBeside(const std::string& sheetPath) {
  const std::string exact = CompanionFiles(sheetPath).front();
  struct stat st {};
  if (lstat(exact.c_str(), &st) == 0) return exact;
  const size_t slash = exact.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : exact.substr(0, slash + 1);
  const std::string name = exact.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return exact;
  std::string found;
  int matches = 0;
  while (const dirent* e = readdir(dir)) {
    if (SameCaseAside(e->d_name, name) && ++matches == 1) found = e->d_name;
  }
  closedir(dir);
  if (matches != 1) return exact;
  return slash == std::string::npos ? found : folder + found;
}

}  // namespace dos
