// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The DOS calls of a run, read back from its --trace file.
#include <string>
#include <vector>

namespace faults {

// One call: its function and the file it concerns, told by the name an open or create gives
// and by the handle every later call of that file names.
struct TracedCall {
  int function = 0;
  std::string file;
  long result = -1;       // the count a read or write returned
  bool injected = false;  // failed by --fail
  long handle = -1;       // the handle a read, write, seek or close names
};

// Lines that are no call's (the last line of a run ended by a signal) are left out.
std::vector<TracedCall> TracedCalls(const std::string& trace);

// How many calls of the function of calls[index] there are up to it, itself included: the NTH
// of --fail that names this call.
int Ordinal(const std::vector<TracedCall>& calls, size_t index);

// Two upper-case hexadecimal digits.
std::string Hex2(int v);

}  // namespace faults
