// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The start of a catalogue entry looked at sixteen bytes at a time: which bytes are blanks or
// TABs, digits, or separators, and the value of a run of digits, without a branch per byte.
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tool/catalogue_format.h"

namespace tool {

static_assert(kLastSeparator == ' ', "Classify16 takes the bytes up to the blank as separators");

// Bit i stands for byte i of the sixteen.
struct ByteClasses {
  uint32_t digit;      // '0' to '9'
  uint32_t separator;  // every byte up to the blank
};

// The sixteen bytes at `from` may run past the data: the caller masks what it may use.
inline ByteClasses Classify16(const uint8_t* from) {
#if defined(__SSE2__)
  const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  // A digit is at most 9 above '0'; every other byte, taken from '0' modulo 256, is more.
  const __m128i fromZero = _mm_sub_epi8(w, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
  const __m128i separator = _mm_cmpeq_epi8(_mm_min_epu8(w, _mm_set1_epi8(' ')), w);
  return {static_cast<uint32_t>(_mm_movemask_epi8(digit)),
          static_cast<uint32_t>(_mm_movemask_epi8(separator))};
#else
  ByteClasses c{0, 0};
  for (uint32_t i = 0; i < 16; ++i) {
    c.digit |= static_cast<uint32_t>(from[i] >= '0' && from[i] <= '9') << i;
    c.separator |= static_cast<uint32_t>(from[i] <= ' ') << i;
  }
  return c;
#endif
}

// How many bits of the sixteen of `mask` are set in a row from bit `from` up. The bit above
// them is clear, which spares the count its test for a mask of all ones.
inline uint32_t RunFrom(uint32_t mask, uint32_t from) {
  return static_cast<uint32_t>(std::countr_zero(~(mask >> from) | 0x10000u));
}

// The blanks and TABs among the sixteen bytes at `from`.
inline uint32_t Blanks16(const uint8_t* from) {
  uint32_t blanks = 0;
  for (uint32_t i = 0; i < 16; ++i)
    blanks |= static_cast<uint32_t>(from[i] == ' ' || from[i] == 9) << i;
  return blanks;
}

// The value of the `count` decimal digits at `from` (1 to 8), from eight bytes that may run
// past them: the digits are moved to the top, below them zeros, and combined in pairs, fours
// and eights.
inline uint32_t DigitsValue(const uint8_t* from, uint32_t count) {
  uint64_t w;
  std::memcpy(&w, from, 8);
  if constexpr (std::endian::native != std::endian::little) w = __builtin_bswap64(w);
  w = (w & 0x0F0F0F0F0F0F0F0Fu) << (8 * (8 - count));
  w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFu;
  w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFu;
  w = (w * 10000 + (w >> 32)) & 0xFFFFFFFFu;
  return static_cast<uint32_t>(w);
}

// Nine digits never overflow the integer reader; a longer number is left to its checks.
inline constexpr uint32_t kUncheckedDigits = 9;

// Where an entry's number and separator lie, counted from the start of its line.
struct EntryStart {
  uint32_t numberAt;  // the sign, or the first digit
  uint32_t digits;    // the first digit
  uint32_t count;     // how many digits, 1 to kUncheckedDigits
  uint32_t text;      // the first character after the separator
  bool negative;
  bool plus;
};

// Scans blanks and TABs, a sign, digits and the separator (bytes up to the blank) at the start
// of the line `line`, which has `length` bytes before its line end. False when they do not all
// lie in the line and its first sixteen bytes, or the digits are too many or none: the integer
// reader then has the say.
inline bool ScanEntryStart(const uint8_t* line, uint32_t length, EntryStart& e) {
  const uint32_t window = length < 16 ? length : 16;
  const uint32_t inWindow = (1u << window) - 1u;
  const ByteClasses c = Classify16(line);
  // Most lines start with the number; blanks and TABs before it are looked for only when the
  // line starts with some other separator.
  uint32_t i = 0;
  if (c.separator & 1u) {
    i = RunFrom(Blanks16(line) & inWindow, 0);
    if (i >= window) return false;
  }
  e.numberAt = i;
  e.negative = line[i] == '-';
  e.plus = line[i] == '+';
  if (e.negative || e.plus) ++i;
  e.count = RunFrom(c.digit & inWindow, i);
  if (e.count - 1u >= kUncheckedDigits) return false;  // none, or too many
  e.digits = i;
  i += e.count;
  i += RunFrom(c.separator & inWindow, i);
  if (i >= window) return false;
  e.text = i;
  return true;
}

// The number scanned, as the integer reader makes it.
inline int32_t EntryNumber(const uint8_t* line, const EntryStart& e) {
  const uint8_t* digits = line + e.digits;
  if (e.count <= 2) {  // the only numbers that can be exempt: made straight away
    const int32_t small =
        e.count == 1 ? digits[0] - '0' : (digits[0] - '0') * 10 + (digits[1] - '0');
    return e.negative ? -small : small;
  }
  const uint32_t magnitude =
      e.count <= 8 ? DigitsValue(digits, e.count)
                   : DigitsValue(digits, 8) * 10u + static_cast<uint32_t>(digits[8] - '0');
  return e.negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
}

// The number stands in the line as WriteInteger writes it: no plus, no leading zero, no -0.
inline bool WrittenAsIs(const uint8_t* line, const EntryStart& e) {
  return !e.plus && (line[e.digits] != '0' || e.count == 1) &&
         !(e.negative && e.count == 1 && line[e.digits] == '0');
}

}  // namespace tool
