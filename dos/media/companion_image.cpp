// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/companion_image.h"

#include <sys/stat.h>

#include "dos/media/media_kinds.h"
#include "dos/media/names_case_aside.h"

namespace dos {

std::string CompanionImageBeside(const std::string& sheetPath) {
  const std::string exact = CompanionFiles(sheetPath).front();
  struct stat st {};
  if (lstat(exact.c_str(), &st) == 0) return exact;
  const size_t slash = exact.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : exact.substr(0, slash + 1);
  const std::vector<std::string> found = NamesCaseAside(folder, exact.substr(folder.size()));
  return found.size() == 1 ? folder + found[0] : exact;
}

}  // namespace dos
