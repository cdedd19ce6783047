# SPDX-License-Identifier: GPL-3.0-or-later
# The libraries of the image drive, which every build of the layer has: libcdio reads a
# medium's sectors (Debian: libcdio-dev), libcue cue sheets (Debian: libcue-dev), libisofs its
# ISO 9660 file system (Debian: libisofs-dev), libudfread its UDF one (Debian: libudfread-dev),
# libarchive unpacks an image from an archive (Debian:
# libarchive-dev), zlib checks a gzip file's data, which libarchive does not (Debian: zlib1g-dev;
# libisofs loads it anyway). utf8proc composes the host's names before they meet the code page
# (Debian: libutf8proc-dev). A build without them is no build: configuring stops when one is
# missing.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CDIO REQUIRED IMPORTED_TARGET libcdio)
pkg_check_modules(CUE REQUIRED IMPORTED_TARGET libcue)
pkg_check_modules(ISOFS REQUIRED IMPORTED_TARGET libisofs-1)
pkg_check_modules(ARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(UDFREAD REQUIRED IMPORTED_TARGET libudfread)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(catconv_dos PUBLIC PkgConfig::CDIO PkgConfig::CUE PkgConfig::ISOFS
                      PkgConfig::UDFREAD PkgConfig::UTF8PROC PkgConfig::ZLIB ${CMAKE_DL_LIBS})
# libarchive is loaded by its soname when an archive is met (dos/media/archive_unpack.cpp), not
# linked: only its header is compiled against.
target_include_directories(catconv_dos PRIVATE ${ARCHIVE_INCLUDE_DIRS})
find_library(CATCONV_LIBARCHIVE_FILE NAMES archive HINTS ${ARCHIVE_LIBRARY_DIRS} REQUIRED)
get_filename_component(CATCONV_LIBARCHIVE_REAL ${CATCONV_LIBARCHIVE_FILE} REALPATH)
get_filename_component(CATCONV_LIBARCHIVE_REAL ${CATCONV_LIBARCHIVE_REAL} NAME)
string(REGEX MATCH "^libarchive\\.so\\.[0-9]+" CATCONV_LIBARCHIVE_SONAME ${CATCONV_LIBARCHIVE_REAL})
string(REGEX MATCH "[0-9]+$" CATCONV_LIBARCHIVE_MAJOR ${CATCONV_LIBARCHIVE_SONAME})
target_compile_definitions(catconv_dos PRIVATE
                           CATCONV_LIBARCHIVE_SONAME="${CATCONV_LIBARCHIVE_SONAME}"
                           CATCONV_LIBCUE_VERSION="${CUE_VERSION}")
