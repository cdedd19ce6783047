// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/message_text.h"

#include <cstdio>
#include <cstring>

#include "dos/code_page.h"

namespace dos {

std::string HostReason(int error) {
  std::string reason = std::strerror(error);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] += 'a' - 'A';
  return reason;
}

std::string Visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto escape = [&](uint8_t byte) {
    static constexpr char kLetters[] = "abtnvfr";  // 07h to 0Dh
    if (byte >= 0x07 && byte <= 0x0D) {
      out += '\\';
      out += kLetters[byte - 0x07];
      return;
    }
    char octal[5];
    std::snprintf(octal, sizeof octal, "\\%03o", byte);
    out += octal;
  };
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const std::optional<char32_t> c = NextUtf8(text, &at);
    if (!c) {
      escape(static_cast<uint8_t>(text[start]));
    } else if (*c < 0x20 || *c == 0x7F) {
      escape(static_cast<uint8_t>(*c));
    } else if (*c >= 0x80 && *c < 0xA0) {
      for (size_t b = start; b < at; ++b) escape(static_cast<uint8_t>(text[b]));
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

}  // namespace dos
