// SPDX-License-Identifier: GPL-3.0-or-later
// The name check over arbitrary strings.
// What is checked: tests/faults/fuzz_inputs.h.
#include <cstdio>
#include <cstdlib>

#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 255) return -1;
  const std::string problem = faults::FileNameProblem(data, size);
  if (problem.empty()) return 0;
  std::fprintf(stderr, "\n*** %s\n", problem.c_str());
  std::abort();
}
