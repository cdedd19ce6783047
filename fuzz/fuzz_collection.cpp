// SPDX-License-Identifier: GPL-3.0-or-later
// A whole run on a collection cut from the input: command tail, list file, two catalogues,
// malvorin.dat, (keys, unused here) and DOS faults, separated by lines "==".
// What is checked: tests/faults/fuzz_inputs.h.
#include <cstdio>
#include <cstdlib>

#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static faults::Sandbox sandbox;
  const std::string problem = faults::CollectionProblem(sandbox, data, size);
  if (problem.empty()) return 0;
  std::fprintf(stderr, "\n*** %s\n", problem.c_str());
  std::abort();
}
