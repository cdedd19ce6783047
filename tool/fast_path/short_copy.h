// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copies of a line's pieces, a few dozen bytes each: a call of memcpy, or the string move that
// the compiler puts in its place, costs more than the copy itself.
#include <cstdint>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tool/catalogue_format.h"

namespace tool {

// Sixteen bytes in one load and one store.
[[gnu::always_inline]] inline void Move16(uint8_t* to, const uint8_t* from) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
  std::memcpy(to, from, 16);
#endif
}

// Copies n bytes, n at most 16, in two loads and stores that may overlap, reading and writing
// nothing outside the n bytes.
[[gnu::always_inline]] inline void CopyUpTo16(uint8_t* to, const uint8_t* from, uint32_t n) {
  auto move = [](uint8_t* t, const uint8_t* f, auto word) {
    std::memcpy(&word, f, sizeof word);
    std::memcpy(t, &word, sizeof word);
  };
  if (n >= 8) {
    move(to, from, uint64_t{});
    move(to + n - 8, from + n - 8, uint64_t{});
  } else if (n >= 4) {
    move(to, from, uint32_t{});
    move(to + n - 4, from + n - 4, uint32_t{});
  } else if (n >= 2) {
    move(to, from, uint16_t{});
    move(to + n - 2, from + n - 2, uint16_t{});
  } else if (n == 1) {
    to[0] = from[0];
  }
}

// Copies n bytes in loads and stores that may overlap, reading and writing nothing outside the
// n bytes. No loop, so that the compiler does not turn it back into memcpy.
[[gnu::always_inline]] inline void CopyShort(uint8_t* to, const uint8_t* from, uint32_t n) {
  if (n > 128) {
    std::memcpy(to, from, n);
  } else if (n >= 16) {
    // The first and the last sixteen, then those between them, from both ends.
    Move16(to, from);
    Move16(to + n - 16, from + n - 16);
    if (n > 32) {
      Move16(to + 16, from + 16);
      Move16(to + n - 32, from + n - 32);
      if (n > 64) {
        Move16(to + 32, from + 32);
        Move16(to + 48, from + 48);
        Move16(to + n - 48, from + n - 48);
        Move16(to + n - 64, from + n - 64);
      }
    }
  } else {
    CopyUpTo16(to, from, n);
  }
}

// Copies n bytes like CopyShort; from 16 to 80 bytes in five moves that depend on n only through
// their offsets, clamped to end at the last byte: a text's length then costs no branch.
[[gnu::always_inline]] inline void CopyText(uint8_t* to, const uint8_t* from, uint32_t n) {
  if (n < 16 || n > 80) {
    CopyShort(to, from, n);
    return;
  }
  const uint32_t last = n - 16;
  for (uint32_t i = 0; i < 80; i += 16) {
    const uint32_t at = i < last ? i : last;
    Move16(to + at, from + at);
  }
}

// Sixteen bytes times `kMoves`, written out rather than looped: GCC turns a loop of such moves
// into a string move, which takes longer to start than the moves take in all.
template <uint32_t kMoves>
[[gnu::always_inline]] inline void MoveSixteens(uint8_t* to, const uint8_t* from) {
  [&]<uint32_t... i>(std::integer_sequence<uint32_t, i...>) {
    (Move16(to + 16 * i, from + 16 * i), ...);
  }
  (std::make_integer_sequence<uint32_t, kMoves>{});
}

// Eighty bytes in five moves: a text's worth, where both sides have room for all of them.
static_assert(kEntryTextLength == 5 * 16, "MoveText and CopyText move a text in five moves");
[[gnu::always_inline]] inline void MoveText(uint8_t* to, const uint8_t* from) {
  MoveSixteens<5>(to, from);
}

}  // namespace tool
