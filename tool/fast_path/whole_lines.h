// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Entry lines put straight into the copy's buffer, byte for byte as the WRITELN puts them.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "rt/program.h"
#include "textio/buffer_runs.h"
#include "textio/statement_states.h"
#include "tool/catconv.h"
#include "tool/fast_path/loop_calls.h"
#include "tool/fast_path/short_copy.h"

namespace tool {

// What an entry's line is made of.
struct LineParts {
  int32_t n;
  bool prefixed;  // not exempt: the letter and the colon go before the text
  // The number as WriteInteger writes it, where the source holds it so, with sixteen bytes
  // readable from its start; null otherwise.
  const uint8_t* number;
  uint8_t numberLength;
  const uint8_t* text;
  uint8_t length;
};

// The longest line: an eleven-character number, TAB, letter, colon, 255 characters, CR LF.
inline constexpr uint32_t kLongestLine = 11 + 3 + 255 + 2;
// The emptied buffer takes the rest of a filling line in six sixteen-byte moves.
inline constexpr uint32_t kRestMoves = 96;

inline uint32_t Magnitude(int32_t n) {
  return n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
}

// How many decimal digits `magnitude` has without leading zeros (0 has one).
inline uint32_t DigitCount(uint32_t magnitude) {
  static constexpr uint32_t kPowersOfTen[10] = {1,      10,      100,      1000,      10000,
                                                100000, 1000000, 10000000, 100000000, 1000000000};
  // 1233 / 4096 is just above log10(2): the estimate is the count or one more.
  const uint32_t estimate = (static_cast<uint32_t>(std::bit_width(magnitude | 1u)) * 1233u) >> 12;
  return estimate + 1u - ((magnitude | 1u) < kPowersOfTen[estimate] ? 1u : 0u);
}

// The number's length in the line, as WriteInteger writes it at width 1.
inline uint32_t NumberLength(const LineParts& parts) {
  return parts.number != nullptr ? parts.numberLength
                                 : (parts.n < 0 ? 1u : 0u) + DigitCount(Magnitude(parts.n));
}

// Where an entry's line, its number `number` bytes long, has its text: after the number, the TAB
// and, unless exempt, the letter and the colon.
inline uint32_t TextOffset(uint32_t number, bool prefixed) {
  return number + (prefixed ? 3u : 1u);
}

// The whole line: the text of `length` characters, then CR LF.
inline uint32_t LineLength(uint32_t number, bool prefixed, uint32_t length) {
  return TextOffset(number, prefixed) + length + 2u;
}

// Puts the digits of `magnitude` before `end`, two at a time.
inline void DigitsBefore(uint32_t magnitude, uint8_t* end) {
  static constexpr auto kDigitPairs = [] {
    std::array<uint8_t, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<uint8_t>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<uint8_t>('0' + i % 10);
    }
    return pairs;
  }();
  for (; magnitude >= 100; magnitude /= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (magnitude % 100)], 2);
  }
  if (magnitude >= 10) {
    std::memcpy(end - 2, &kDigitPairs[2 * magnitude], 2);
  } else {
    end[-1] = static_cast<uint8_t>('0' + magnitude);
  }
}

// Puts an entry's line of lineLength bytes (its number `number` bytes long) at `to`, a place
// with room for all of it.
[[gnu::always_inline]] inline void PutLineAt(uint8_t* to, uint8_t letter, const LineParts& parts,
                                             uint32_t number, uint32_t lineLength) {
  uint8_t* o = to;
  if (parts.number == nullptr) {
    if (parts.n < 0) o[0] = '-';
    DigitsBefore(Magnitude(parts.n), o + number);
  } else if (lineLength >= number + 16) {
    Move16(o, parts.number);  // what it puts past the number is overwritten below
  } else {
    CopyUpTo16(o, parts.number, number);
  }
  o += number;
  o[0] = kTab;
  o[1] = letter;
  o[2] = ':';
  o += parts.prefixed ? 3 : 1;
  CopyText(o, parts.text, parts.length);
  o[parts.length] = 0x0D;
  o[parts.length + 1] = 0x0A;
}

// The copy and the statement stack as the WRITELN of a line that ends before `cursor` leaves
// them, `remaining` bytes of room after it.
[[gnu::always_inline]] inline void LeaveLineWritten(rt::Program& p, textio::RawBlock copy,
                                                    dos::FarPtr copyAt, uint32_t cursor,
                                                    uint32_t remaining) {
  textio::LeaveAsAfterWriteLine(copy, cursor, remaining);
  p.LeaveClosedStatement(rt::StatementKind::kWriteLine, copyAt);
}

// Whether the copy's buffer, with `room` bytes left at `out`, lets a line of lineLength bytes
// fill it: the line fills it, the buffer lies within its segment, and what is left of the line
// fits into the emptied buffer.
[[gnu::always_inline]] inline bool FillingLineFits(textio::RawBlock target, uint32_t out,
                                                   uint32_t room, uint32_t lineLength) {
  const uint32_t size = target.BufferSize();
  return lineLength >= room && out + room <= 0x10000u && room != 0 &&
         uint32_t{target.BufferOffset()} + size <= 0x10000u && lineLength - room < size;
}

// Writes an entry's line of lineLength bytes (its number `number` bytes long) that fills the
// copy's buffer, which has `room` bytes left at `out`, as the WRITELN does: the buffer goes to
// DOS at the byte that fills it, from the state that the statement would be in there. For a
// buffer that FillingLineFits allows.
[[gnu::always_inline]] inline void PutFillingLineAt(rt::Program& p, uint8_t letter,
                                                    textio::RawBlock target, dos::FarPtr targetAt,
                                                    const LineParts& parts, uint32_t number,
                                                    uint32_t lineLength, const WriteCalls& calls,
                                                    uint32_t out, uint32_t room) {
  // The line is made here, then copied to the buffer in two pieces, around the flush. Pieces
  // are moved sixteen bytes at a time where they lie in conventional memory: what a move puts
  // past its piece lands in this array's slack, and is overwritten or left unused.
  uint8_t line[kLongestLine + kRestMoves];
  PutLineAt(line, letter, parts, number, lineLength);
  const uint16_t segment = target.BufferSegment();
  // The line's first bytes end where the buffer ends: the sixteen bytes before that end, when
  // they lie in the buffer, are put back as they are, with the line's bytes over their end.
  uint8_t* const fill = p.memory.At({static_cast<uint16_t>(out), segment});
  if (room <= 16 && out + room >= uint32_t{target.BufferOffset()} + 16u) {
    uint8_t merged[32];
    Move16(merged, fill + room - 16);
    Move16(merged + 16 - room, line);
    Move16(fill + room - 16, merged);
  } else {
    CopyShort(fill, line, room);
  }
  // The call that puts the filling byte is in progress: where each call's bytes end. The ends
  // rise, and the line's own end is not below room: the call is the number of ends below room.
  const uint32_t beforeText = TextOffset(number, parts.prefixed);
  const uint32_t call = (number < room) + (number + 1u < room) +
                        (number + (parts.prefixed ? 2u : 1u) < room) + (beforeText < room) +
                        (beforeText + parts.length < room);
  // The items before it ended; the filling byte is the look-ahead.
  textio::LeaveAsAtFillingByte(target, out + room, line[room - 1], call != 0);
  p.OpenStatement(rt::StatementKind::kWriteLine, targetAt);
  textio::FlushBuffer(p.From(calls.location[call]), textio::Block(p.memory, targetAt));
  p.CloseStatement();
  p.From(calls.location[5]);
  // The rest of the line after the flush.
  const uint16_t at = target.Cursor();
  const uint16_t left = target.Remaining();
  const uint32_t rest = lineLength - room;
  uint8_t* const to = p.memory.At({at, segment});
  // The emptied buffer takes the rest in six moves when it has room for all of them.
  if (left >= kRestMoves && rest <= kRestMoves) {
    MoveSixteens<kRestMoves / 16>(to, line + room);
  } else {
    CopyShort(to, line + room, rest);
  }
  LeaveLineWritten(p, target, targetAt, at + rest, left - rest);
}

// Writes an entry's line as the WRITELN does: straight into the copy's buffer when it fits there
// without filling it, around the flush otherwise. Leaves the copy as the WRITELN leaves it, or
// returns false with nothing changed where the buffer allows neither.
[[gnu::always_inline]] inline bool PutLine(rt::Program& p, uint8_t letter, textio::RawBlock copy,
                                           dos::FarPtr copyAt, const LineParts& parts,
                                           const WriteCalls& calls) {
  const uint32_t number = NumberLength(parts);
  const uint32_t lineLength = LineLength(number, parts.prefixed, parts.length);
  const uint16_t out = copy.Cursor();
  const uint16_t room = copy.Remaining();
  if (lineLength >= room || uint32_t{out} + room > 0x10000u) {
    if (!FillingLineFits(copy, out, room, lineLength)) return false;
    PutFillingLineAt(p, letter, copy, copyAt, parts, number, lineLength, calls, out, room);
    return true;
  }
  PutLineAt(p.memory.At({out, copy.BufferSegment()}), letter, parts, number, lineLength);
  LeaveLineWritten(p, copy, copyAt, out + lineLength, room - lineLength);
  return true;
}

}  // namespace tool
