// SPDX-License-Identifier: GPL-3.0-or-later
// A whole run whose drive E is a medium of the input: a disc of UDF alone, an archive or a
// compressed file, a sheet and its data file, a Nero image of tracks written at once.
// What is checked: tests/faults/fuzz_inputs.h.
#include <cstdio>
#include <cstdlib>

#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static faults::Sandbox sandbox;
  const std::string problem = faults::MediaProblem(sandbox, data, size);
  if (problem.empty()) return 0;
  std::fprintf(stderr, "\n*** %s\n", problem.c_str());
  std::abort();
}
