#pragma once
// The start of a catalogue entry looked at sixteen bytes at a time: which bytes are blanks or
// TABs, digits, or separators, and the value of a run of digits, without a branch per byte.
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tool {

// Bit i stands for byte i of the sixteen.
struct ByteClasses {
  uint32_t blank;      // ' ' or TAB
  uint32_t digit;      // '0' to '9'
  uint32_t separator;  // every byte up to the blank
};

// The sixteen bytes at `from` may run past the data: the caller masks what it may use.
inline ByteClasses Classify16(const uint8_t* from) {
#if defined(__SSE2__)
  const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i blank =
      _mm_or_si128(_mm_cmpeq_epi8(w, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(w, _mm_set1_epi8(9)));
  // Signed comparisons: the bytes from 80h up are negative and so no digits.
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(w, _mm_set1_epi8('0' - 1)),
                                      _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), w));
  const __m128i separator = _mm_cmpeq_epi8(_mm_min_epu8(w, _mm_set1_epi8(' ')), w);
  return {static_cast<uint32_t>(_mm_movemask_epi8(blank)),
          static_cast<uint32_t>(_mm_movemask_epi8(digit)),
          static_cast<uint32_t>(_mm_movemask_epi8(separator))};
#else
  ByteClasses c{0, 0, 0};
  for (uint32_t i = 0; i < 16; ++i) {
    const uint8_t b = from[i];
    c.blank |= static_cast<uint32_t>(b == ' ' || b == 9) << i;
    c.digit |= static_cast<uint32_t>(b >= '0' && b <= '9') << i;
    c.separator |= static_cast<uint32_t>(b <= ' ') << i;
  }
  return c;
#endif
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

}  // namespace tool
