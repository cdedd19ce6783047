// SPDX-License-Identifier: GPL-3.0-or-later
// The common run of entries: whole entries ending in CR LF, the line that fills the copy's buffer,
// and the text that the end of the source's buffer cuts. Their line ends are found from one look
// at the buffer, and both blocks' fields are held in locals: a store into a buffer would
// otherwise make the compiler load every field again. The fields are written where anything can
// look at them: before a DOS call, and at the end, as the last entry's READLN and WRITELN leave
// them.
#include <bit>
#include <cstdint>

#include "textio/buffer_runs.h"
#include "textio/numbers.h"
#include "textio/statements.h"
#include "tool/catconv.h"
#include "tool/fast_path/entries.h"
#include "tool/fast_path/entry_scan.h"
#include "tool/fast_path/short_copy.h"
#include "tool/fast_path/whole_lines.h"

namespace tool {
namespace entries {
using textio::LineEndMask;

// Flattened: the crossing text's reading and the lines' putting are made with the loop's own
// registers, not through calls that would keep each field in memory.
[[gnu::flatten]] bool Entries::TakeCommonEntries(const ToolVariables& v, uint8_t letter,
                                                 RawBlock copy, dos::FarPtr copyAt,
                                                 const WriteCalls& writes, const ReadCalls& reads,
                                                 uint8_t* text) {
  const RawBlock source = this->source;
  for (;;) {
    // After a READLN whose line ended in CR: the cursor is at that CR.
    if (source.State() != textio::kStateAfterReadLine || source.LineEndChar() != kCR) return false;
    TakeWindow(v, letter, copy, copyAt, writes);
    const uint32_t cursor = source.Cursor();
    const uint32_t remaining = source.Remaining();
    uint32_t out = copy.Cursor();
    uint32_t room = copy.Remaining();
    if (remaining < 3 || remaining > textio::kLineEndMaskBytes || cursor + remaining > 0x10000u ||
        out + room > 0x10000u) {
      return false;
    }
    const uint8_t* const d = segment + cursor;
    // The line ends were looked at when the buffer was filled, or when this was first called
    // since; the bits are counted from the cursor of then.
    if (!lineEndsKnown || cursor < lineEndsFrom || cursor + remaining != lineEndsTo) {
      lineEnds = textio::LineEndsOf(d, remaining);
      lineEndsFrom = static_cast<uint16_t>(cursor);
      lineEndsTo = cursor + remaining;
      lineEndsKnown = true;
    }
    const LineEndMask ends = lineEnds;
    const uint32_t shift = cursor - lineEndsFrom;
    const uint16_t copySegment = copy.BufferSegment();
    uint8_t* to = p.memory.At({static_cast<uint16_t>(out), copySegment});
    uint32_t at = 0;   // the CR of the last line end taken
    uint32_t put = 0;  // the bytes put into the copy's buffer since its fields were written
    for (;;) {
      // The line end is CR LF, and the line starts in the buffer with anything but another LF,
      // which would belong to the line end too.
      const uint32_t line = at + 2;
      if (line >= remaining || d[at + 1] != kLF || d[line] == kLF) break;
      const uint32_t end = textio::FirstLineEnd(ends, shift + line) - shift;
      EntryStart e;
      if (end >= remaining) {
        // A text that the end of the buffer cuts, shorter than the string: it is read on from
        // the refill, and the next buffer goes on from its line end.
        if (!ScanEntryStart(d + line, remaining - line, e) || !WrittenAsIs(d + line, e) ||
            remaining - (line + e.text) >= kEntryTextLength) {
          break;
        }
        if (put != 0) LeaveLineWritten(p, copy, copyAt, out + put, room - put);
        textio::LeaveAsAfterNextReadLine(source, at);
        entry = e;
        Scanned(line - at, true);
        if (!PutCrossingEntry(v, letter, copy, copyAt, writes, reads, text)) return true;
        goto next_buffer;
      }
      if (d[end] != kCR || !ScanEntryStart(d + line, end - line, e) || !WrittenAsIs(d + line, e)) {
        break;
      }
      {
        const uint32_t textAt = line + e.text;
        const uint32_t length = end - textAt < kEntryTextLength ? end - textAt : kEntryTextLength;
        const uint32_t number = e.digits + e.count - e.numberAt;
        // Only the numbers 0 to 71 can be exempt.
        const bool prefixed = e.negative || e.count > 2 || !IsExempt(v, EntryNumber(d + line, e));
        const uint32_t lineLength = LineLength(number, prefixed, length);
        const LineParts parts{0,
                              prefixed,
                              d + line + e.numberAt,
                              static_cast<uint8_t>(number),
                              d + textAt,
                              static_cast<uint8_t>(length)};
        if (put + lineLength < room) {
          PutLineAt(to + put, letter, parts, number, lineLength);
          put += lineLength;
        } else {
          // The line that fills the copy's buffer goes around its flush, from the fields as
          // the lines before it leave them.
          if (!FillingLineFits(copy, out + put, room - put, lineLength)) break;
          if (put != 0) LeaveLineWritten(p, copy, copyAt, out + put, room - put);
          PutFillingLineAt(p, letter, copy, copyAt, parts, number, lineLength, writes, out + put,
                           room - put);
          put = 0;
          out = copy.Cursor();
          room = copy.Remaining();
          if (out + room > 0x10000u) break;
          to = p.memory.At({static_cast<uint16_t>(out), copySegment});
        }
      }
      at = end;
    }
    if (put != 0) LeaveLineWritten(p, copy, copyAt, out + put, room - put);
    if (at != 0) textio::LeaveAsAfterNextReadLine(source, at);
    return false;
  next_buffer:;
  }
}

// The entry found in the buffer, whose text the buffer cuts: its text is read on from the refill
// and its line put. False when the line is still to be written by the loop, the text string
// holding the text.
bool Entries::PutCrossingEntry(const ToolVariables& v, uint8_t letter, RawBlock copy,
                               dos::FarPtr copyAt, const WriteCalls& writes, const ReadCalls& reads,
                               uint8_t* text) {
  const bool whole = ReadCrossingText(text, reads);
  // The number's value is needed only where the source does not hold it as written.
  const LineParts line{numberLength != 0 ? 0 : Number(),
                       Prefixed(v),
                       numberLength != 0 ? keptNumber : nullptr,
                       numberLength,
                       whole ? assembled : text + 1,
                       whole ? assembledLength : text[0]};
  if (PutLine(p, letter, copy, copyAt, line, writes)) return true;
  if (whole) {
    text[0] = assembledLength;
    CopyShort(text + 1, assembled, assembledLength);
  }
  return false;
}

// The READLN of a text that runs on past the buffer: its characters up to the buffer's last
// byte are taken, as the ReadString takes them, and its fetch after them refills the buffer.
// When the text ends in a line end in the new data, the READLN ends there; otherwise the
// fetch, the ReadString and the READLN go on as in the loop.
bool Entries::ReadCrossingText(uint8_t* text, const ReadCalls& reads) {
  // Copies, so that the stores into the block and the kept bytes need not make the compiler
  // load them again.
  const RawBlock source = this->source;
  const uint8_t* const segmentAt = segment;
  const uint32_t cursor = source.Cursor();
  const uint32_t remaining = source.Remaining();
  const uint8_t* const old = segmentAt + cursor;
  // Before the refill overwrites them: the number's digits as written, or else its value.
  if (numberLength != 0 && !numberMade) {
    Move16(keptNumber, old + numberText);
    numberKept = true;
  } else {
    Number();
  }
  const uint32_t taken = remaining - start;
  // Fewer than 80 characters are taken, and conventional memory may be read past them.
  MoveText(assembled, old + start);
  // The ReadString has taken all but the buffer's last byte, its look-ahead, and fetches.
  textio::LeaveAsAfterFetch(source, {cursor + remaining - 1u, 1}, old[remaining - 1]);
  p.OpenStatement(rt::StatementKind::kReadLine, sourceAt);
  const textio::Block block(p.memory, sourceAt);
  const uint32_t got = textio::FillBuffer(p.From(reads.location[ReadCalls::kReadString]), block);
  textio::LeaveAsAfterRefill(source, static_cast<uint16_t>(got));
  BufferRefilled();
  const uint32_t buffer = source.BufferOffset();

  // The new data's line ends, for this text and for the entries after it.
  const uint8_t* const d = segmentAt + buffer;
  uint32_t rest = got;
  if (got != 0 && buffer + got <= 0x10000u) {
    if (got <= textio::kLineEndMaskBytes) {
      const textio::LineEndMask ends = textio::LineEndsOf(d, got);
      lineEnds = ends;
      lineEndsFrom = static_cast<uint16_t>(buffer);
      lineEndsTo = buffer + got;
      lineEndsKnown = true;
      rest = textio::FirstLineEnd(ends, 0);
    } else {
      rest = textio::OrdinaryPrefix(d, static_cast<uint16_t>(got));
    }
  }
  if (rest < got && d[rest] != kCtrlZ) {
    const uint32_t whole = taken + rest;
    MoveText(assembled + taken, d);
    assembledLength = static_cast<uint8_t>(whole < kEntryTextLength ? whole : kEntryTextLength);
    textio::LeaveAsAfterReadLine(source, {buffer + rest, got - rest}, d[rest]);
    p.From(reads.location[ReadCalls::kEndReadLine]).CloseStatement();
    return true;
  }
  // The statements read on, and may fill the buffer again.
  BufferRefilled();
  CopyShort(text + 1, assembled, taken);
  textio::FetchRefilled(p, block);
  textio::ResumeReadString(p, text, kEntryTextLength, static_cast<uint8_t>(taken));
  textio::EndStatement(p.From(reads.location[ReadCalls::kEndReadLine]));
  return false;
}

}  // namespace entries
}  // namespace tool
