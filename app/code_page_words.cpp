// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/code_page_words.h"

#include <cstdio>

namespace app {

std::variant<std::string, UsageError> InCodePage(std::string_view text, std::string_view where,
                                                 const dos::CodePage& codePage) {
  if (dos::IsAscii(text)) return std::string(text);
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const std::optional<char32_t> c = dos::NextUtf8(text, &at);
    if (!c) {
      out += text[start];
      continue;
    }
    const std::optional<uint8_t> byte = codePage.ByteOf(*c);
    if (!byte) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*c));
      return UsageError{std::string(where) + ": " + std::string(text.substr(start, at - start)) +
                        " (" + code + ") is not in code page " + std::to_string(codePage.Number())};
    }
    out += static_cast<char>(*byte);
  }
  return out;
}

}  // namespace app
