// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a catalogue's entries are made of, for the conversion loop and its fast path alike.
#include <cstdint>

namespace tool {

inline constexpr uint8_t kTab = 9;
// Every byte up to the blank separates an entry's number from its text, and names in DIR.
inline constexpr uint8_t kLastSeparator = ' ';
// The characters of an entry's text that its line in the copy keeps: the loop's text string.
inline constexpr uint8_t kEntryTextLength = 80;

}  // namespace tool
