// SPDX-License-Identifier: GPL-3.0-or-later
// A whole run on a terminal with the input's keys typed: every way of going on after a report.
// What is checked: tests/faults/fuzz_inputs.h.
#include <cstdio>
#include <cstdlib>

#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static faults::Sandbox sandbox;
  const std::string problem = faults::TerminalProblem(sandbox, data, size);
  if (problem.empty()) return 0;
  std::fprintf(stderr, "\n*** %s\n", problem.c_str());
  std::abort();
}
