// Integers and strings read from a text file of arbitrary bytes: the input is a catalogue, or,
// when its first byte is odd, malvorin.dat, in an otherwise good collection. A run ends with
// status 0 or 255 and well-formed reports, whatever the bytes.
#include <cstdlib>

#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox sandbox;
  if (size == 0) return -1;
  fuzz::Collection c{" E", "A.DIR\r\nB.DIR\r\n", "1 \\A.TXT\r\n", "2 \\B.TXT\r\n", "5\r\n", "", ""};
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  (data[0] & 1 ? c.exemptions : c.first) = bytes;
  fuzz::RunResult r = sandbox.Run(c);
  fuzz::CheckRunShape(r, c.tail);
  if (!sandbox.Contained()) std::abort();
  return 0;
}
