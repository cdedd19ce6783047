// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A library that only some media need, loaded by its soname when one of them is first met
// rather than linked: what a run never uses costs it no pages at start. Its functions are
// listed once, F(name) for each, and called through the pointers of the struct that
// CATCONV_LOADED_LIBRARY declares.
#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace dos {

// The library of that soname, or nullptr when it cannot be loaded (dlerror() says why).
inline void* OpenLibrary(const char* soname) {
  return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

// The function or variable `name` of an open library; throws std::invalid_argument when the
// library lacks it.
void* LibrarySymbol(void* library, const char* soname, const char* name);

// The library opened; throws std::invalid_argument ("reading <need> needs <soname>: ...") when
// it cannot be.
void* NeededLibrary(const char* soname, const char* need);

}  // namespace dos

#define CATCONV_LIBRARY_POINTER(name) decltype(&::name) name = nullptr;
#define CATCONV_LIBRARY_RESOLVE(name) \
  api.name = reinterpret_cast<decltype(&::name)>(::dos::LibrarySymbol(library, soname, #name));

// Declares `struct Type` with a pointer for each function of LIST, and `const Type& accessor()`,
// which loads the library at its first call (and again after a call that threw).
#define CATCONV_LOADED_LIBRARY(Type, accessor, SONAME, need, LIST) \
  struct Type {                                                    \
    LIST(CATCONV_LIBRARY_POINTER)                                  \
  };                                                               \
  const Type& accessor() {                                         \
    static const Type loaded = [] {                                \
      const char* soname = SONAME;                                 \
      void* library = ::dos::NeededLibrary(soname, need);          \
      Type api;                                                    \
      LIST(CATCONV_LIBRARY_RESOLVE)                                \
      return api;                                                  \
    }();                                                           \
    return loaded;                                                 \
  }
