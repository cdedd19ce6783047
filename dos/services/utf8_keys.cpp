// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/services/utf8_keys.h"

namespace dos {

std::optional<uint8_t> Utf8Keys::Next(const CodePage& codePage, const ReadByte& first,
                                      const ReadByte& following) {
  if (!keys_.empty()) {
    const auto key = static_cast<uint8_t>(keys_[0]);
    keys_.erase(0, 1);
    return key;
  }
  std::optional<uint8_t> lead = begun_ ? begun_ : first();
  begun_.reset();
  if (!lead) return std::nullopt;
  const size_t length = Utf8Length(*lead);
  std::string bytes(1, static_cast<char>(*lead));
  while (length > 1 && bytes.size() < length) {
    const std::optional<uint8_t> next = following();
    if (!next) break;
    if (!BeginsUtf8(bytes + static_cast<char>(*next))) {
      begun_ = next;
      break;
    }
    bytes += static_cast<char>(*next);
  }
  if (length > 1 && bytes.size() == length) {
    size_t at = 0;
    constexpr uint8_t kNoAnswer = '?';  // a character the code page lacks answers no question
    return codePage.ByteOf(*NextUtf8(bytes, &at)).value_or(kNoAnswer);
  }
  keys_ = bytes.substr(1);
  return lead;
}

}  // namespace dos
