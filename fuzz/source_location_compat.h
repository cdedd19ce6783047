#pragma once
// Clang 14 with libstdc++ 12 lacks std::source_location (the library needs a builtin that
// clang has only from version 15). The fuzz build includes this first in every file: it gives
// the same class over the builtins clang 14 does have, which report the caller's place when
// used as default arguments. It is constexpr, not consteval: clang 14 rejects a consteval call in
// the default argument of a consteval constructor. The fuzz targets never compare locations.
#include <source_location>

#if !defined(__cpp_lib_source_location)
namespace std {
struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           unsigned line = __builtin_LINE()) {
    source_location s;
    s.file_ = file;
    s.function_ = function;
    s.line_ = line;
    return s;
  }
  constexpr const char* file_name() const { return file_; }
  constexpr const char* function_name() const { return function_; }
  constexpr unsigned line() const { return line_; }
  constexpr unsigned column() const { return 0; }

  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
};
}  // namespace std
#endif
