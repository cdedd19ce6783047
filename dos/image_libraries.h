// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The libraries that read media, as the command's --version names them.
#include <string>

namespace dos {

// Each library with the version loaded at run time (libcue's, which tells none, the one built
// against): "libcdio 2.1.0, libcue 2.2.1, libisofs 1.5.4, libudfread 1.1.2,
// libarchive 3.6.2".
std::string ImageLibraryVersions();

}  // namespace dos
