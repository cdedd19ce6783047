// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace_calls.h"

#include <map>
#include <sstream>

namespace faults {
namespace {

// The decimal number right after the first `key` in line, or -1.
long NumberAfter(const std::string& line, const std::string& key) {
  size_t at = line.find(key);
  if (at == std::string::npos) return -1;
  at += key.size();
  size_t end = line.find_first_not_of("0123456789", at);
  if (end == at) return -1;
  return std::stol(line.substr(at, end == std::string::npos ? end : end - at));
}

}  // namespace

std::vector<TracedCall> TracedCalls(const std::string& trace) {
  std::vector<TracedCall> calls;
  std::map<long, std::string> files;  // handle to name
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    // Only call lines: four hexadecimal digits and a blank. The line of a stop signal is none.
    if (line.size() < 5 || line[4] != ' ' || line.find_first_not_of("0123456789ABCDEF") < 4)
      continue;
    TracedCall call{std::stoi(line.substr(0, 2), nullptr, 16), "", -1, false, -1};
    call.result = NumberAfter(line, "bytes -> ");
    call.injected = line.find("(--fail)") != std::string::npos;
    const size_t open = line.find('"'), close = line.find('"', open + 1);
    const long opened = NumberAfter(line, " -> handle ");
    if ((call.function == 0x3C || call.function == 0x3D) && close != std::string::npos) {
      call.file = line.substr(open + 1, close - open - 1);
      if (opened >= 0) files[opened] = call.file;
    } else {
      call.handle = NumberAfter(line, "handle ");
      if (files.count(call.handle)) call.file = files[call.handle];
    }
    calls.push_back(call);
  }
  return calls;
}

int Ordinal(const std::vector<TracedCall>& calls, size_t index) {
  int n = 0;
  for (size_t i = 0; i <= index; ++i) n += calls[i].function == calls[index].function;
  return n;
}

std::string Hex2(int v) {
  static const char* d = "0123456789ABCDEF";
  return {d[(v >> 4) & 15], d[v & 15]};
}

}  // namespace faults
