// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a machine records of a run's calls when asked to (MachineConfig::recordCalls): enough for
// a command to explain what went wrong, nothing the run itself depends on.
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
  std::vector<FailedName> failedNames;  // the first few opens and creates that failed
  // The last call before the run's end read a key (01h): the terminal's cursor stands after
  // the key it echoed, not at the start of a line.
  bool endedAfterKey = false;
};

}  // namespace dos
