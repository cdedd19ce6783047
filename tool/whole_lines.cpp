// Entry lines put straight into the copy's buffer.
#include "tool/whole_lines.h"

#include <cstring>

#include "textio/files.h"
#include "tool/short_copy.h"

namespace tool {
namespace {

using textio::RawBlock;
namespace field = textio::field;

constexpr uint8_t kLF = 0x0A;
// The longest line: an eleven-character number, TAB, letter, colon, 255 characters, CR LF.
constexpr uint32_t kLongestLine = 11 + 3 + 255 + 2;
// The emptied buffer takes the rest of a filling line in six sixteen-byte moves.
constexpr uint32_t kRestMoves = 96;

}  // namespace

RawBlock Copy(rt::Program& p, textio::FileVar target, dos::FarPtr& at) {
  at = p.memory.ReadFar(target.slot);
  if (at.IsNull()) return {nullptr};
  const RawBlock t = RawBlock::Of(p, textio::Block(p.memory, at));
  if (t.at == nullptr || t.Get16(field::kTag) != textio::kTag ||
      (t.at[field::kState] & textio::kWritable) == 0 || t.at[field::kIsDevice] != 0 ||
      t.Get16(field::kPutOp) != static_cast<uint16_t>(textio::Routine::kPutByte)) {
    return {nullptr};
  }
  return t;
}

bool PutFillingLine(rt::Program& p, uint8_t letter, RawBlock target, dos::FarPtr targetAt,
                    const LineParts& parts, uint32_t number, uint32_t lineLength,
                    const WriteCalls& calls) {
  const bool prefixed = parts.prefixed;
  const uint32_t beforeText = number + (prefixed ? 3u : 1u);
  const uint16_t room = target.Get16(field::kRemaining);
  const uint16_t out = target.Get16(field::kCursor);
  const uint16_t segment = target.Get16(field::kBuffer + 2);
  if (lineLength < room || uint32_t{out} + room > 0x10000u || room == 0 ||
      uint32_t{target.Get16(field::kBuffer)} + target.Get16(field::kBufferSize) > 0x10000u ||
      lineLength - room >= target.Get16(field::kBufferSize)) {
    return false;
  }
  // The line is made here as it is made in place, then copied to the buffer in two pieces,
  // around the flush. The rest after the flush is moved sixteen bytes at a time: what a move
  // takes past the line comes from this array's slack and lands in the buffer's free room.
  uint8_t line[kLongestLine + kRestMoves];
  PutLineAt(line, letter, parts, number, lineLength);
  // The line's first bytes end where the buffer ends: the sixteen bytes before that end, when
  // they lie in the buffer, are put back as they are, with the line's bytes over their end.
  uint8_t* const fill = p.memory.At({out, segment});
  if (room <= 16 && uint32_t{out} + room >= uint32_t{target.Get16(field::kBuffer)} + 16u) {
    uint8_t merged[32];
    Move16(merged, fill + room - 16);
    Move16(merged + 16 - room, line);
    Move16(fill + room - 16, merged);
  } else {
    CopyShort(fill, line, room);
  }
  // The call that puts the filling byte is in progress: where each call's bytes end.
  // The ends rise, and the line's own end is not below room: the call is the number of ends
  // below room.
  const uint32_t call = (number < room) + (number + 1u < room) +
                        (number + (prefixed ? 2u : 1u) < room) + (beforeText < room) +
                        (beforeText + parts.length < room);
  // The items before it cleared AtLineEnd; the filling byte is the look-ahead.
  uint8_t state = target.at[field::kState];
  if (call != 0) state = static_cast<uint8_t>(state & ~textio::kAtLineEnd);
  target.at[field::kState] = state;
  target.at[field::kLookAhead] = line[room - 1];
  target.Put16(field::kCursor, static_cast<uint16_t>(out + room));
  target.Put16(field::kRemaining, 0);
  p.StatementStack[p.statementCount++] = {rt::StatementKind::kWriteLine, targetAt};
  p.CallerLocation = calls.location[call];
  textio::FlushBuffer(p, textio::Block(p.memory, targetAt));
  --p.statementCount;
  p.CallerLocation = calls.location[5];
  // The rest of the line after the flush; the copy as the WRITELN leaves it: its last byte
  // the LF of a complete line.
  const uint16_t at = target.Get16(field::kCursor);
  const uint32_t rest = lineLength - room;
  // The emptied buffer takes the rest in six moves when it has room for all of them.
  if (target.Get16(field::kRemaining) >= kRestMoves && rest <= kRestMoves) {
    uint8_t* const to = p.memory.At({at, segment});
    for (uint32_t i = 0; i < kRestMoves; i += 16) Move16(to + i, line + room + i);
  } else {
    CopyShort(p.memory.At({at, segment}), line + room, rest);
  }
  target.Put16(field::kCursor, static_cast<uint16_t>(at + rest));
  target.Put16(field::kRemaining, static_cast<uint16_t>(target.Get16(field::kRemaining) - rest));
  target.at[field::kLookAhead] = kLF;
  target.at[field::kState] = static_cast<uint8_t>(target.at[field::kState] | textio::kAtLineEnd);
  p.StatementStack[p.statementCount] = {rt::StatementKind::kWriteLine, targetAt};
  return true;
}

bool WriteWholeLine(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar target,
                    const uint8_t* text, int32_t n, rt::CallSite here) {
  dos::FarPtr targetAt;
  const RawBlock t = Copy(p, target, targetAt);
  if (!WholeEntriesOn || p.statementCount >= 4 || t.at == nullptr) return false;
  // The WRITELN's calls follow this call in the conversion loop.
  WriteCalls calls;
  LocateCalls(here, kWriteCallsAfterWriteWholeLine, calls.location);
  const LineParts parts{n, !IsExempt(v, n), nullptr, 0, text + 1, text[0]};
  return PutLine(p, letter, t, targetAt, parts, calls);
}

}  // namespace tool
