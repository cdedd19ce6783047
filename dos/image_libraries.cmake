# SPDX-License-Identifier: GPL-3.0-or-later
# The libraries of the image drive, which every build of the layer has: libcdio reads a
# medium's sectors (Debian: libcdio-dev), libcue cue sheets (Debian: libcue-dev), libisofs its
# ISO 9660 file system (Debian: libisofs-dev), libudfread its UDF one (Debian: libudfread-dev),
# libarchive unpacks an image from an archive (Debian: libarchive-dev), zlib checks a gzip
# file's data, which libarchive does not (Debian: zlib1g-dev). utf8proc composes the host's
# names before they meet the code page (Debian: libutf8proc-dev). A build without them is no
# build: configuring stops when one is missing.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CDIO REQUIRED IMPORTED_TARGET libcdio)
pkg_check_modules(CUE REQUIRED IMPORTED_TARGET libcue)
pkg_check_modules(ISOFS REQUIRED IMPORTED_TARGET libisofs-1)
pkg_check_modules(ARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(UDFREAD REQUIRED IMPORTED_TARGET libudfread)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(catconv_dos PUBLIC PkgConfig::UTF8PROC ${CMAKE_DL_LIBS})
# The libraries that only some media need are loaded by their sonames when one is first met
# (dos/loaded_library.h), not linked: only their headers are compiled against. libarchive, with
# libxml2 and ICU, would cost every run some 4 MB; libisofs (with libjte, libacl and libbz2),
# libcdio, libudfread, libcue and zlib some 600 KB of a run from a folder. Each is
# CATCONV_LIB<NAME>_SONAME to the code; the Debian package names each in its Depends
# (CATCONV_LOADED_PACKAGES): lib<name><major>, or the package given as a third argument.
set(CATCONV_LOADED_PACKAGES "")
function(catconv_loaded_library prefix library)
  target_include_directories(catconv_dos PRIVATE ${${prefix}_INCLUDE_DIRS})
  find_library(CATCONV_${prefix}_FILE NAMES ${library} HINTS ${${prefix}_LIBRARY_DIRS} REQUIRED)
  get_filename_component(real ${CATCONV_${prefix}_FILE} REALPATH)
  get_filename_component(real ${real} NAME)
  string(REGEX MATCH "^lib${library}\\.so\\.[0-9]+" soname ${real})
  string(REGEX MATCH "[0-9]+$" major ${soname})
  string(TOUPPER ${library} name)
  target_compile_definitions(catconv_dos PRIVATE CATCONV_LIB${name}_SONAME="${soname}")
  set(package "lib${library}${major}")
  if(ARGC GREATER 2)
    set(package ${ARGV2})
  endif()
  list(APPEND CATCONV_LOADED_PACKAGES ${package})
  set(CATCONV_LOADED_PACKAGES ${CATCONV_LOADED_PACKAGES} PARENT_SCOPE)
endfunction()
catconv_loaded_library(ARCHIVE archive)
catconv_loaded_library(ISOFS isofs)
catconv_loaded_library(CDIO cdio)
catconv_loaded_library(UDFREAD udfread)
catconv_loaded_library(CUE cue)
catconv_loaded_library(ZLIB z zlib1g)
target_compile_definitions(catconv_dos PRIVATE CATCONV_LIBCUE_VERSION="${CUE_VERSION}")
