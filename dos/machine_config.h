// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the command's options say about the machine a run gets.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dos {

// The longest command tail: the prefix keeps it at 80h in 128 bytes, a count, the characters
// and the CR that ends them.
inline constexpr size_t kMaxCommandTail = 126;

// One --fail FN[:NTH[:CODE]]: the NTH call of the function fails with CODE, host untouched.
struct FailRule {
  uint8_t function = 0;                // AH
  std::optional<uint8_t> subfunction;  // AL, when four digits were given
  unsigned nth = 1;
  uint16_t code = 5;
  // For tests: instead of failing, the call finds this stop signal recorded, as if it had come
  // just before it.
  int signal = 0;
};

struct MachineConfig {
  // Drive letter (upper case) to host path. Drive C is the current directory unless mapped.
  std::map<char, std::string> drives;
  std::string currentDirectory = ".";
  std::map<char, bool> readOnly;
  std::map<char, uint64_t> freeBytes;
  uint8_t dosMajor = 5;
  uint8_t dosMinor = 0;
  uint32_t memoryKib = 640;
  std::string tracePath;  // empty: no trace
  std::vector<FailRule> failures;
  std::string commandTail;  // at most kMaxCommandTail bytes, without the CR
  // Whether the machine keeps a record of the run's calls (Machine::Record), for a command that
  // explains what went wrong.
  bool recordCalls = false;
  // The DOS code page of names and of the console's text (dos/code_page.h).
  unsigned codePage = 437;
  // The host's terminals take UTF-8 (the locale says so): where handle 1 or 2 is a terminal,
  // the console's text is shown in its characters, and keys typed at one are read as UTF-8.
  bool utf8Terminal = false;
  // The host files behind handles 0, 1 and 2. Tests point them at pipes and temporary files.
  int hostStdin = 0;
  int hostStdout = 1;
  int hostStderr = 2;
};

}  // namespace dos
