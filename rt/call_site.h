// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Report locations. A report names the return point of the latest call that one of the
// program's own routines made into the run-time, as a 20-bit distance from the start of the
// load image. Each source file of the program is laid out as its own 64 KiB code segment and
// each line as the offset within it, so the five hex digits of "Error R at address 3007B" read
// as unit 3 (see kProgramUnits), line 7Bh: a developer finds the calling line from the report.
#include <cstdint>
#include <string_view>

namespace rt {

inline constexpr std::string_view kProgramUnits[] = {
    "",  // unit 0: anything that is not one of the program's own files (tests, tools)
    "tool/program_entry.cpp",
    "tool/main_routine.cpp",
    "tool/exemptions.cpp",
    "tool/conversion.cpp",
};

// Clang before 15 runs a consteval constructor that stands in a default argument at run time
// instead of at compile time, and rejects it; there the computation is constexpr and simply
// happens at run time. Every other compiler folds it into a constant at the calling line.
#if defined(__clang__) && __clang_major__ < 15
#define CATCONV_CALL_SITE_EVAL constexpr
#else
#define CATCONV_CALL_SITE_EVAL consteval
#endif

CATCONV_CALL_SITE_EVAL uint32_t UnitOf(std::string_view file) {
  for (uint32_t i = 1; i < std::size(kProgramUnits); ++i) {
    std::string_view unit = kProgramUnits[i];
    if (file.size() >= unit.size() && file.substr(file.size() - unit.size()) == unit) return i;
  }
  return 0;
}

struct CallSite {
  uint32_t location;
  // The builtins, as default arguments, name the file and line of the call being made.
  CATCONV_CALL_SITE_EVAL CallSite(const char* file = __builtin_FILE(),
                                  unsigned line = __builtin_LINE())
      : location(((UnitOf(file) << 16) | (line & 0xFFFFu)) & 0xFFFFFu) {}
};

}  // namespace rt
