// SPDX-License-Identifier: GPL-3.0-or-later
// A whole run whose drive E is an ISO 9660 image, a cue sheet or a .toc sheet made of the input:
// a medium nobody checked.
// What is checked: tests/faults/fuzz_inputs.h.
#include <cstdio>
#include <cstdlib>

#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static faults::Sandbox sandbox;
  const std::string problem = faults::ImageProblem(sandbox, data, size);
  if (problem.empty()) return 0;
  std::fprintf(stderr, "\n*** %s\n", problem.c_str());
  std::abort();
}
