// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/names_case_aside.h"

#include <dirent.h>

#include "dos/media/file_extension.h"

namespace dos {

std::vector<std::string> NamesCaseAside(const std::string& folder, const std::string& name) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = readdir(dir)) {
    if (SameCaseAside(e->d_name, name)) names.emplace_back(e->d_name);
  }
  closedir(dir);
  return names;
}

}  // namespace dos
