#pragma once
// Entry lines put straight into the copy's buffer, byte for byte as the WRITELN puts them.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "rt/call_site.h"
#include "rt/program.h"
#include "textio/buffer_runs.h"
#include "tool/catconv.h"
#include "tool/short_copy.h"

namespace tool {

// The report locations of the WRITELN's calls, in order: WriteInteger, WriteChar of the TAB,
// of the letter and of the colon, WriteString, EndStatement.
struct WriteCalls {
  uint32_t location[6];
};

template <size_t N>
void LocateCalls(rt::CallSite here, const int (&offsets)[N], uint32_t (&locations)[N]) {
  for (size_t i = 0; i < N; ++i) locations[i] = static_cast<uint32_t>(here.location + offsets[i]);
}

// The copy as SelectFile finds it, when it is a disk file open for writing byte by byte (which
// a WRITELN does not flush) and its block lies within its segment; null otherwise.
textio::RawBlock Copy(rt::Program& p, textio::FileVar target, dos::FarPtr& at);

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
  o[0] = 9;  // TAB
  o[1] = letter;
  o[2] = ':';
  o += parts.prefixed ? 3 : 1;
  CopyText(o, parts.text, parts.length);
  o[parts.length] = 0x0D;
  o[parts.length + 1] = 0x0A;
}

// Writes an entry's line of lineLength bytes (its number `number` bytes long) that fills the
// copy's buffer as the WRITELN does: the buffer goes to DOS at the byte that fills it, from the
// state that the statement would be in there. Returns false, with nothing changed, for a buffer
// that does not allow that.
bool PutFillingLine(rt::Program& p, uint8_t letter, textio::RawBlock target, dos::FarPtr targetAt,
                    const LineParts& parts, uint32_t number, uint32_t lineLength,
                    const WriteCalls& calls);

// Writes an entry's line as the WRITELN does: straight into the copy's buffer when it fits there
// without filling it, around the flush otherwise. Leaves the copy as the WRITELN leaves it, or
// returns false with nothing changed where the buffer allows neither.
[[gnu::always_inline]] inline bool PutLine(rt::Program& p, uint8_t letter, textio::RawBlock copy,
                                           dos::FarPtr copyAt, const LineParts& parts,
                                           const WriteCalls& calls) {
  namespace field = textio::field;
  const uint32_t number = NumberLength(parts);
  const uint32_t lineLength = number + (parts.prefixed ? 3u : 1u) + parts.length + 2u;
  const uint16_t out = copy.Get16(field::kCursor);
  const uint16_t room = copy.Get16(field::kRemaining);
  if (lineLength >= room || uint32_t{out} + room > 0x10000u) {
    return PutFillingLine(p, letter, copy, copyAt, parts, number, lineLength, calls);
  }
  PutLineAt(p.memory.At({out, copy.Get16(field::kBuffer + 2)}), letter, parts, number, lineLength);
  copy.Put16(field::kCursor, static_cast<uint16_t>(out + lineLength));
  copy.Put16(field::kRemaining, static_cast<uint16_t>(room - lineLength));
  copy.at[field::kLookAhead] = 0x0A;
  copy.at[field::kState] = static_cast<uint8_t>(copy.at[field::kState] | textio::kAtLineEnd);
  p.StatementStack[p.statementCount] = {rt::StatementKind::kWriteLine, copyAt};
  return true;
}

}  // namespace tool
