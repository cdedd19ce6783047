// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command's options, in one table: the parser, --help and the bash completion's lists of
// options are all made from it, so that an option is added in one place.
#include <cstdint>
#include <span>
#include <string_view>

namespace app {

enum class OptionId {
  kDrive,
  kReadOnly,
  kFree,
  kDosVersion,
  kMemory,
  kTrace,
  kFail,
  kTail,
  kCodePage,
  kList,
  kMakeFolders,
  kEach,
  kExemptions,
  kLetter,
  kJobs,
  kHelp,
  kVersion
};

struct OptionRow {
  OptionId id;
  const char* name;   // the long name without "--"
  char shortName;     // the one-letter form, or 0
  const char* value;  // the value as --help shows it ("L=PATH"), or nullptr for none
  const char* help;   // what --help says of it, one paragraph that the help wraps
};

// The options in the order --help lists them.
std::span<const OptionRow> Options();

// The bounds of the values, taken as a closed range [min, max].
struct Bounds {
  uint64_t min, max;
  bool Holds(uint64_t v) const { return v >= min && v <= max; }
};
// --memory, in KiB: DOS has at most 640; below 22 the program itself no longer fits (its prefix,
// data segment and stack take a little over 21), and small values let a run exhaust its heap on
// purpose.
inline constexpr Bounds kMemoryKib{22, 640};
// --dos-version M.N: the major and minor numbers that function 30h hands back, each a byte; the
// minor is written as DOS writes it, in two decimal digits.
inline constexpr Bounds kDosMajor{1, 255};
inline constexpr Bounds kDosMinor{0, 99};
// --free L=BYTES: any size a file system could report.
inline constexpr Bounds kFreeBytes{0, UINT64_MAX};
// --fail FN:NTH:CODE: NTH counts calls from 1; CODE is a DOS error code, a word in AX.
inline constexpr Bounds kFailNth{1, UINT32_MAX};
inline constexpr Bounds kFailCode{1, 65535};
// --jobs N: runs of --each at once, each a process of its own.
inline constexpr Bounds kJobs{1, 1024};

}  // namespace app
