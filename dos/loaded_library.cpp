// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/loaded_library.h"

namespace dos {

void* LibrarySymbol(void* library, const char* soname, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) throw std::invalid_argument(std::string(soname) + ": no function " + name);
  return symbol;
}

void* NeededLibrary(const char* soname, const char* need) {
  void* library = OpenLibrary(soname);
  if (library == nullptr) {
    throw std::invalid_argument(std::string("reading ") + need + " needs " + soname + ": " +
                                dlerror());
  }
  return library;
}

}  // namespace dos
