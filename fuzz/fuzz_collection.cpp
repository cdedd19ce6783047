// A whole run on a collection cut from the input: command tail, list file, two catalogues,
// malvorin.dat, (keys, unused here) and DOS faults, separated by lines "==". Whatever fails,
// the run ends as a run must and writes nothing outside its drives.
#include <cstdlib>

#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox sandbox;
  const fuzz::Collection c = fuzz::CutCollection(data, size);
  fuzz::RunResult r = sandbox.Run(c);
  fuzz::CheckRunShape(r, c.tail);
  if (!sandbox.Contained()) std::abort();
  return 0;
}
