// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The libraries that read disc images, as the command's --version names them.
#include <string>

namespace dos {

// Each library with the version loaded at run time: "libcdio 2.1.0, libisofs 1.5.4".
std::string ImageLibraryVersions();

}  // namespace dos
