// A whole run on a collection cut from the input, with standard input and output a terminal on
// which the input's keys are typed, and DOS faults as the collection fuzzer has them. Every
// continuable failure asks, and the answers (yes, no, keys that are neither, a break) take
// the run down every way of going on.
#include <cstdlib>

#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox sandbox;
  fuzz::RunResult r = sandbox.RunOnTerminal(fuzz::CutCollection(data, size));
  fuzz::CheckTerminalRunShape(r);
  if (!sandbox.Contained()) std::abort();
  return 0;
}
