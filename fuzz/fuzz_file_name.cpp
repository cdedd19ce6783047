// The name check over arbitrary strings: it never reads past the string, its normal form is at
// most 83 characters, and a valid name's normal form is valid and normalises to itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/file_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 255) return -1;
  // Exactly the string's bytes, so that a read past its end is a sanitizer report.
  uint8_t* name = new uint8_t[size + 1];
  name[0] = static_cast<uint8_t>(size);
  if (size) std::memcpy(name + 1, data, size);
  textio::ParsedName parsed = textio::ParseFileName(name);
  delete[] name;
  if (parsed.text.Length() > textio::kMaxNameLength) std::abort();
  if (parsed.valid) {
    textio::ParsedName again = textio::ParseFileName(parsed.text.Data());
    if (!again.valid || again.text.View() != parsed.text.View()) {
      std::fprintf(stderr, "normal form [%.*s] does not normalise to itself\n",
                   static_cast<int>(parsed.text.Length()), parsed.text.View().data());
      std::abort();
    }
    for (char ch : parsed.text.View())
      if (ch >= 'a' && ch <= 'z') std::abort();
  }
  return 0;
}
