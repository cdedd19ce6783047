// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/image_libraries.h"

#include <dlfcn.h>

// libisofs.h uses the fixed-width integer types without including their header.
#include <cstdint>
//
#include <cdio/version.h>
#include <libisofs/libisofs.h>
// libudfread's version header declares its function without C linkage.
extern "C" {
#include <udfread/udfread-version.h>
}

#include <iterator>

namespace dos {
namespace {

std::string Dotted(int major, int minor, int micro) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

std::string CdioVersion() {
  // libcdio's string also names the host it was built for ("2.1.0 x86_64-pc-linux-gnu").
  const std::string cdio = cdio_version_string;
  return cdio.substr(0, cdio.find(' '));
}

// libcue tells no version at run time: the one built against.
std::string CueVersion() {
  return CATCONV_LIBCUE_VERSION;
}

std::string IsofsVersion() {
  int major = 0, minor = 0, micro = 0;
  iso_lib_version(&major, &minor, &micro);
  return Dotted(major, minor, micro);
}

std::string UdfreadVersion() {
  int major = 0, minor = 0, micro = 0;
  udfread_get_version(&major, &minor, &micro);
  return Dotted(major, minor, micro);
}

// libarchive is loaded only when an archive is met; asked here for its version alone.
std::string ArchiveVersion() {
  void* library = dlopen(CATCONV_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::string("(") + CATCONV_LIBARCHIVE_SONAME + " not found)";
  using VersionNumber = int (*)();
  const auto number = reinterpret_cast<VersionNumber>(dlsym(library, "archive_version_number"));
  // a.b.c as one number, a * 1000000 + b * 1000 + c.
  const int v = number != nullptr ? number() : 0;
  dlclose(library);
  return Dotted(v / 1000000, v / 1000 % 1000, v % 1000);
}

// Every library that reads media, in the order --version names them: a new one is a row.
struct Library {
  const char* name;
  std::string (*version)();
};
constexpr Library kLibraries[] = {
    {"libcdio", CdioVersion},       {"libcue", CueVersion},         {"libisofs", IsofsVersion},
    {"libudfread", UdfreadVersion}, {"libarchive", ArchiveVersion},
};

}  // namespace

std::string ImageLibraryVersions() {
  std::string all;
  for (const Library& l : kLibraries)
    all += (all.empty() ? "" : ", ") + std::string(l.name) + " " + l.version();
  return all;
}

}  // namespace dos
