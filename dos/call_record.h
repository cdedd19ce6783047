// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a machine records of a run's calls when asked to (MachineConfig::recordCalls): enough for
// a command to explain what went wrong, nothing the run itself depends on.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dos {

// An open (3Dh) or create (3Ch) that failed: the function, the name as the program gave it,
// and the DOS error code.
struct FailedName {
  uint8_t function = 0;
  std::string name;
  uint16_t error = 0;
};

// The record itself.
struct CallRecord {
  // Of the text kept: a run that writes more is no run a person reads to its end.
  static constexpr size_t kKeptBytes = 64 * 1024;

  std::vector<FailedName> failedNames;  // the first few opens and creates that failed
  std::string standardError;            // what the program wrote to handle 2, its first bytes
  // The file of the last read (3Fh), by the name it was opened with, the bytes read from it (its
  // first), and how much of standardError there was when it was first read.
  std::string readName;
  std::string readBytes;
  size_t standardErrorBeforeRead = 0;
  // The handle (1 or 2) whose last text left the cursor within a line, 0 for none: the echo of
  // a key, the question, a line the program did not end.
  uint16_t midLine = 0;
  // The names handles were opened or created with, while they are open.
  std::array<std::string, 20> handleNames;
  uint16_t readHandle = 0xFFFF;  // the handle of readName
};

}  // namespace dos
