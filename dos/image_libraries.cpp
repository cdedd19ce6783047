// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/image_libraries.h"

#include <iterator>

#include "dos/loaded_library.h"

namespace dos {
namespace {

std::string Dotted(int major, int minor, int micro) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

// A library loaded when a medium first needs it, asked here for its version alone through its
// symbol `name`, which `tell` reads.
std::string Asked(const char* soname, const char* name, std::string (*tell)(void* symbol)) {
  void* library = OpenLibrary(soname);
  if (library == nullptr) return std::string("(") + soname + " not found)";
  void* symbol = dlsym(library, name);
  std::string version = symbol != nullptr ? tell(symbol) : "(no " + std::string(name) + ")";
  dlclose(library);
  return version;
}

// a.b.c, from a function that tells its three parts.
std::string ThreeParts(void* symbol) {
  int major = 0, minor = 0, micro = 0;
  reinterpret_cast<void (*)(int*, int*, int*)>(symbol)(&major, &minor, &micro);
  return Dotted(major, minor, micro);
}

std::string CdioVersion() {
  return Asked(CATCONV_LIBCDIO_SONAME, "cdio_version_string", [](void* symbol) {
    // The string also names the host it was built for ("2.1.0 x86_64-pc-linux-gnu").
    const std::string cdio = *static_cast<const char* const*>(symbol);
    return cdio.substr(0, cdio.find(' '));
  });
}

// libcue tells no version at run time: the one built against.
std::string CueVersion() {
  return CATCONV_LIBCUE_VERSION;
}

std::string IsofsVersion() {
  return Asked(CATCONV_LIBISOFS_SONAME, "iso_lib_version", ThreeParts);
}

std::string UdfreadVersion() {
  return Asked(CATCONV_LIBUDFREAD_SONAME, "udfread_get_version", ThreeParts);
}

std::string ArchiveVersion() {
  return Asked(CATCONV_LIBARCHIVE_SONAME, "archive_version_number", [](void* symbol) {
    // a.b.c as one number, a * 1000000 + b * 1000 + c.
    const int v = reinterpret_cast<int (*)()>(symbol)();
    return Dotted(v / 1000000, v / 1000 % 1000, v % 1000);
  });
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
