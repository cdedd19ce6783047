#pragma once
// Report locations. A report names the return point of the latest call that one of the
// program's own routines made into the run-time, as a 20-bit distance from the start of the
// load image. Each source file of the program is laid out as its own 64 KiB code segment and
// each line as the offset within it, so the five hex digits of "Error R at address 3007B" read
// as unit 3 (see kProgramUnits), line 7Bh: a developer finds the calling line from the report.
#include <cstdint>
#include <source_location>
#include <string_view>

namespace rt {

inline constexpr std::string_view kProgramUnits[] = {
    "",  // unit 0: anything that is not one of the program's own files (tests, tools)
    "tool/program_entry.cpp",
    "tool/main_routine.cpp",
    "tool/exemptions.cpp",
    "tool/conversion.cpp",
};

consteval uint32_t UnitOf(std::string_view file) {
  for (uint32_t i = 1; i < std::size(kProgramUnits); ++i) {
    std::string_view unit = kProgramUnits[i];
    if (file.size() >= unit.size() && file.substr(file.size() - unit.size()) == unit) return i;
  }
  return 0;
}

struct CallSite {
  uint32_t location;
  consteval CallSite(std::source_location at = std::source_location::current())
      : location(((UnitOf(at.file_name()) << 16) | (at.line() & 0xFFFFu)) & 0xFFFFFu) {}
};

}  // namespace rt
