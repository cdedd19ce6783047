// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/companion_image.h"

#include "dos/media/file_extension.h"

namespace dos {

bool IsCompanionSheet(const std::string& name) {
  return HasExtension(name, ".ccd") || HasExtension(name, ".mds");
}

std::string CompanionImage(const std::string& name) {
  if (!IsCompanionSheet(name)) return name;
  std::string image = name.substr(0, name.size() - 3);
  const bool upper = name.back() >= 'A' && name.back() <= 'Z';
  image += HasExtension(name, ".ccd") ? (upper ? "IMG" : "img") : (upper ? "MDF" : "mdf");
  return image;
}

}  // namespace dos
