// SPDX-License-Identifier: GPL-3.0-or-later
// Integers and strings read from a text file of arbitrary bytes.
// What is checked: tests/faults/fuzz_inputs.h.
#include <cstdio>
#include <cstdlib>

#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  static faults::Sandbox sandbox;
  const std::string problem = faults::TextReadingProblem(sandbox, data, size);
  if (problem.empty()) return 0;
  std::fprintf(stderr, "\n*** %s\n", problem.c_str());
  std::abort();
}
