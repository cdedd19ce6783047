// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/services/terminal_text.h"

#include <string>
#include <string_view>

namespace dos {

ErrorOr<uint16_t> TerminalText::Write(const uint8_t* src, uint16_t count) {
  const std::string_view dos(reinterpret_cast<const char*>(src), count);
  if (IsAscii(dos)) return terminal_->Write(src, count);
  // Where each byte's characters end in the text, so that a short write counts the bytes
  // whose characters went out whole.
  std::string text;
  std::basic_string<uint32_t> ends;
  text.reserve(count * 2);
  ends.reserve(count);
  for (const char c : dos) {
    text += codePage_.Utf8OfByte(static_cast<uint8_t>(c));
    ends += static_cast<uint32_t>(text.size());
  }
  size_t done = 0;
  while (done < text.size()) {
    const auto chunk = static_cast<uint16_t>(std::min<size_t>(text.size() - done, 0xFFFF));
    ErrorOr<uint16_t> written =
        terminal_->Write(reinterpret_cast<const uint8_t*>(text.data()) + done, chunk);
    if (written.IsError()) {
      if (done == 0) return written.Error();
      break;
    }
    if (written.Value() == 0) break;
    done += written.Value();
  }
  uint16_t bytes = 0;
  while (bytes < count && ends[bytes] <= done) ++bytes;
  return bytes;
}

}  // namespace dos
