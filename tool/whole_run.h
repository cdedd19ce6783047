#pragma once
// The conversion's fast lane: the line of an entry that lies whole in the source's buffer, put
// into the copy's buffer with a few sixteen-byte moves.
#include <cstdint>

#include "rt/program.h"
#include "textio/buffer_runs.h"
#include "tool/catconv.h"
#include "tool/short_copy.h"

namespace tool {

// Puts the line of entry n, whose number stands at `number` as WriteInteger writes it, when
// the line fits in the copy's buffer without filling it and its text has sixteen characters
// or more (so that the number's sixteen-byte move stays within the line). Leaves the copy as
// the WRITELN leaves it. False, with nothing changed, otherwise.
[[gnu::always_inline]] inline bool PutLineInPlace(rt::Program& p, const ToolVariables& v,
                                                  uint8_t letter, textio::RawBlock copy,
                                                  dos::FarPtr copyAt, int32_t n,
                                                  const uint8_t* number, uint32_t numberLength,
                                                  const uint8_t* text, uint32_t length) {
  namespace field = textio::field;
  const bool prefixed = !IsExempt(v, n);
  const uint32_t lineLength = numberLength + (prefixed ? 3u : 1u) + length + 2u;
  const uint16_t out = copy.Get16(field::kCursor);
  const uint16_t room = copy.Get16(field::kRemaining);
  if (length < 16 || lineLength >= room || uint32_t{out} + room > 0x10000u) return false;
  uint8_t* o = p.memory.At({out, copy.Get16(field::kBuffer + 2)});
  Move16(o, number);
  o += numberLength;
  o[0] = 9;  // TAB
  o[1] = letter;
  o[2] = ':';
  o += prefixed ? 3 : 1;
  CopyShort(o, text, length);
  o[length] = 0x0D;
  o[length + 1] = 0x0A;
  copy.Put16(field::kCursor, static_cast<uint16_t>(out + lineLength));
  copy.Put16(field::kRemaining, static_cast<uint16_t>(room - lineLength));
  copy.at[field::kLookAhead] = 0x0A;
  copy.at[field::kState] = static_cast<uint8_t>(copy.at[field::kState] | textio::kAtLineEnd);
  p.StatementStack[p.statementCount] = {rt::StatementKind::kWriteLine, copyAt};
  return true;
}

}  // namespace tool
