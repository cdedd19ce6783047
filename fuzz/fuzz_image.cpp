// A whole run whose drive E is an ISO 9660 image made of the input: a medium nobody checked.
// The input is the image from its sector 16 on (the volume descriptors); the harness puts the
// 32 KiB system area, which holds nothing a reader looks at, in front. A run ends as a run
// must, whatever the image holds.
#include <cstdlib>

#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox sandbox;
  std::string image(16 * 2048, '\0');
  image.append(reinterpret_cast<const char*>(data), size);
  fuzz::Collection c{" E", "", "", "", "5\r\n", "", ""};
  fuzz::RunResult r = sandbox.Run(c, &image);
  if (r.refused) return 0;  // not an image at all: the command says so and runs nothing
  fuzz::CheckRunShape(r, c.tail);
  if (!sandbox.Contained()) std::abort();
  return 0;
}
