// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs of bytes taken from a text file's buffer in one pass instead of one fetch each. A run
// ends wherever a fetch would do more than pass a byte on: at CR, LF and Ctrl-Z, and at the
// last byte of the buffer, so the buffer is refilled by the ordinary fetch with the same DOS
// read as ever. The block's fields are written once, at the end of the run, before any other
// operation can look at them.
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textio/files.h"

namespace textio {

// The bytes that a text file's fetch passes on unchanged as the look-ahead.
inline bool IsOrdinary(uint8_t c) {
  return c != kLineEndCR && c != kLineEndLF && c != kCtrlZ;
}

// The fields of a block through one pointer, for blocks that do not run past the end of their
// segment (the others wrap their offsets and are left to the field-wise accessors).
struct RawBlock {
  uint8_t* at;

  static RawBlock Of(rt::Program& p, Block b) {
    const dos::FarPtr a = b.Address();
    return {a.offset <= 0x10000u - kBlockSize ? p.memory.At(a) : nullptr};
  }
  bool IsNull() const { return at == nullptr; }

  uint8_t State() const { return at[field::kState]; }
  uint8_t LineEndChar() const { return at[field::kLineEndChar]; }
  uint16_t Cursor() const { return Get16(field::kCursor); }
  uint16_t Remaining() const { return Get16(field::kRemaining); }
  uint16_t BufferOffset() const { return Get16(field::kBuffer); }
  uint16_t BufferSegment() const { return Get16(field::kBuffer + 2); }
  uint16_t BufferSize() const { return Get16(field::kBufferSize); }

  // Little-endian, as the 8086 keeps a word; one load or store on a little-endian host.
  uint16_t Get16(uint16_t field) const {
    if constexpr (std::endian::native == std::endian::little) {
      uint16_t v;
      std::memcpy(&v, at + field, 2);
      return v;
    }
    return static_cast<uint16_t>(at[field] | (at[field + 1] << 8));
  }
  void Put16(uint16_t field, uint16_t v) const {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at + field, &v, 2);
      return;
    }
    at[field] = static_cast<uint8_t>(v);
    at[field + 1] = static_cast<uint8_t>(v >> 8);
  }
};

#if defined(__SSE2__)
// Bit i: byte i of the sixteen at `from` is a CR, LF or Ctrl-Z. LF (0Ah) and Ctrl-Z (1Ah)
// differ only in bit 4, so one comparison finds both.
inline uint64_t LineEndHits16(const uint8_t* from) {
  const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(w, _mm_set1_epi8(0x10)), _mm_set1_epi8(0x1A)),
                   _mm_cmpeq_epi8(w, _mm_set1_epi8(kLineEndCR))))));
}
#endif

// Bit i: byte i of the 64 at `from` is not ordinary.
inline uint64_t LineEndHits64(const uint8_t* from) {
#if defined(__SSE2__)
  return LineEndHits16(from) | LineEndHits16(from + 16) << 16 | LineEndHits16(from + 32) << 32 |
         LineEndHits16(from + 48) << 48;
#else
  uint64_t hits = 0;
  for (uint32_t i = 0; i < 64; ++i) hits |= static_cast<uint64_t>(!IsOrdinary(from[i])) << i;
  return hits;
#endif
}

// Bit i: byte i of a buffer's data is a CR, LF or Ctrl-Z, for data of up to 128 bytes. Every
// bit from the data's end up is set, so that a line running on past the data ends there.
__extension__ typedef unsigned __int128 LineEndMask;
inline constexpr uint32_t kLineEndMaskBytes = 128;

// `from` lies in conventional memory: the loads may read past `count`, never past the memory.
inline LineEndMask LineEndsOf(const uint8_t* from, uint32_t count) {
  const LineEndMask hits = LineEndMask{LineEndHits64(from)} | LineEndMask{LineEndHits64(from + 64)}
                                                                  << 64;
  return count < kLineEndMaskBytes ? hits | ~((LineEndMask{1} << count) - 1u) : hits;
}

// The first bit set at or above `from` (below 128), or 128.
inline uint32_t FirstLineEnd(LineEndMask mask, uint32_t from) {
  const LineEndMask m = mask >> from;
  const uint64_t low = static_cast<uint64_t>(m);
  const uint32_t at =
      from + (low != 0
                  ? static_cast<uint32_t>(std::countr_zero(low))
                  : 64u + static_cast<uint32_t>(std::countr_zero(static_cast<uint64_t>(m >> 64))));
  // The bits that the shift brought in from above are clear: with none set, `at` lies past 128.
  return at < kLineEndMaskBytes ? at : kLineEndMaskBytes;
}

// How many of the first `room` bytes at `from` are ordinary, 64 at a time. `from` lies in
// conventional memory, and its offset plus room stays within its segment: the loads may read up
// to 63 bytes past room, never past the memory.
inline uint16_t OrdinaryPrefix(const uint8_t* from, uint16_t room) {
  // A catalogue line is rarely longer: 64 bytes are looked at all at once, and within them the
  // end of the room counts as a hit, so that neither the line's length nor the bytes past the
  // room cost a branch.
  for (uint32_t n = 0;; n += 64) {
    const uint64_t mask = LineEndHits64(from + n);
    const uint32_t left = room - n;
    // The room's end as a bit when it lies within these 64 bytes, made without a branch.
    const uint64_t stops = mask | static_cast<uint64_t>(left < 64) << (left & 63);
    if (stops != 0)
      return static_cast<uint16_t>(n + static_cast<uint32_t>(std::countr_zero(stops)));
  }
}

// Takes up to max of the bytes that follow the look-ahead in the buffer while they are
// ordinary, leaving the block exactly as that many FetchNext calls would leave it: the last
// byte taken is the look-ahead, AtLineEnd and FetchPending are clear. Copies them to out
// unless it is null. Returns how many were taken; 0 where a fetch would do anything else.
inline uint16_t TakeOrdinaryRun(rt::Program& p, Block b, uint8_t* out, uint16_t max) {
  const RawBlock f = RawBlock::Of(p, b);
  if (f.at == nullptr) return 0;
  const uint8_t state = f.at[field::kState];
  if ((state & (kCtrlZSeen | kAtEof)) ||
      f.Get16(field::kFetchOp) != static_cast<uint16_t>(Routine::kGetByte)) {
    return 0;
  }
  const uint16_t remaining = f.Get16(field::kRemaining);
  if (remaining <= 1) return 0;  // the next byte needs a refill
  const uint16_t cursor = f.Get16(field::kCursor);
  // The bytes after the look-ahead, as far as they lie in the buffer and below the end of the
  // segment (an offset that wraps is left to the byte-wise fetch).
  uint32_t room = remaining - 1u;
  if (room > 0xFFFFu - cursor) room = 0xFFFFu - cursor;
  if (room > max) room = max;
  const uint8_t* from = p.memory.At({cursor, f.Get16(field::kBuffer + 2)}) + 1;
  const uint16_t n = OrdinaryPrefix(from, static_cast<uint16_t>(room));
  if (n == 0) return 0;
  if (out != nullptr) std::memmove(out, from, n);
  f.Put16(field::kCursor, static_cast<uint16_t>(cursor + n));
  f.Put16(field::kRemaining, static_cast<uint16_t>(remaining - n));
  f.at[field::kLookAhead] = from[n - 1];
  f.at[field::kState] = static_cast<uint8_t>(state & ~(kFetchPending | kAtLineEnd));
  return n;
}

}  // namespace textio
