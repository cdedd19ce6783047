// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keys of a terminal that speaks UTF-8. A character of several bytes is one key, its byte
// of the code page. Bytes that make no character are keys of their own, as a terminal of the C
// locale gives them (an 8-bit Meta key sends E9h alone): the bytes begun end at the first byte
// that cannot go on with them, and that byte begins the next key. Only bytes already on their
// way complete a character, so no key waits for bytes that may never come.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dos/code_page.h"

namespace dos {

class Utf8Keys {
 public:
  // One byte from the terminal, or none.
  using ReadByte = std::function<std::optional<uint8_t>()>;

  // A key already read, which needs no wait for the terminal.
  bool Waiting() const { return !keys_.empty() || begun_.has_value(); }
  // The next key: `first` gives the byte that begins it when none is waiting, `following` a
  // byte that is already on its way. None when `first` gives none.
  std::optional<uint8_t> Next(const CodePage& codePage, const ReadByte& first,
                              const ReadByte& following);

 private:
  std::string keys_;              // bytes read that are keys as they are, the next first
  std::optional<uint8_t> begun_;  // a byte read that begins the key after them
};

}  // namespace dos
