# SPDX-License-Identifier: GPL-3.0-or-later
# The libraries of the image drive, which every build of the layer has: libcdio reads a
# medium's sectors (Debian: libcdio-dev), libcue cue sheets (Debian: libcue-dev), libisofs its
# file system (Debian: libisofs-dev), libarchive unpacks an image from an archive (Debian:
# libarchive-dev). A build without them is no build: configuring stops when one is missing.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CDIO REQUIRED IMPORTED_TARGET libcdio)
pkg_check_modules(CUE REQUIRED IMPORTED_TARGET libcue)
pkg_check_modules(ISOFS REQUIRED IMPORTED_TARGET libisofs-1)
pkg_check_modules(ARCHIVE REQUIRED IMPORTED_TARGET libarchive)
target_link_libraries(catconv_dos PUBLIC PkgConfig::CDIO PkgConfig::CUE PkgConfig::ISOFS
                      PkgConfig::ARCHIVE)
