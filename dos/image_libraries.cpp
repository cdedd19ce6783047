// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/image_libraries.h"

// libisofs.h uses the fixed-width integer types without including their header.
#include <cstdint>
//
#include <cdio/version.h>
#include <libisofs/libisofs.h>

namespace dos {

std::string ImageLibraryVersions() {
  // libcdio's string also names the host it was built for ("2.1.0 x86_64-pc-linux-gnu").
  std::string cdio = cdio_version_string;
  cdio = cdio.substr(0, cdio.find(' '));
  int major = 0, minor = 0, micro = 0;
  iso_lib_version(&major, &minor, &micro);
  return "libcdio " + cdio + ", libisofs " + std::to_string(major) + "." + std::to_string(minor) +
         "." + std::to_string(micro);
}

}  // namespace dos
