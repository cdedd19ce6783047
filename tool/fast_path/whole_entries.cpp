// SPDX-License-Identifier: GPL-3.0-or-later
// Catalogue entries taken straight from the source's buffer, byte for byte as the read
// statements take them, and their lines put straight into the copy's buffer.
#include <cstring>

#include "textio/buffer_runs.h"
#include "textio/files.h"
#include "textio/numbers.h"
#include "textio/statements.h"
#include "tool/catconv.h"
#include "tool/fast_path/entries.h"
#include "tool/fast_path/entry_scan.h"
#include "tool/fast_path/short_copy.h"
#include "tool/fast_path/whole_lines.h"

namespace tool {
namespace entries {

// Finds how much of the next entry lies in the buffer. Every byte looked at lies before the
// last byte of data in the buffer, so no fetch of the statements would refill. Changes nothing.
inline Found Entries::Find() {
  const RawBlock source = this->source;
  // After a READLN, d[0] is the byte of its line end; after a fetch, the look-ahead.
  const uint8_t state = source.State();
  uint32_t k;
  if (state == textio::kStateAfterReadLine) {
    k = 1;
  } else if (state == textio::kStateAfterFetch) {
    k = 0;
  } else {
    return Found::kNothing;
  }
  const uint16_t cursor = source.Cursor();
  const uint16_t remaining = source.Remaining();
  if (remaining == 0 || uint32_t{cursor} + remaining > 0x10000u) return Found::kNothing;
  const uint8_t* d = segment + cursor;
  // The LFs that follow a CR belong to its line end.
  if (k == 1 && source.LineEndChar() == kCR && remaining > 1 && d[1] == kLF) {
    k = 2;
    while (k < remaining && d[k] == kLF) ++k;  // more LFs belong to it too: seldom
  }
  if (k >= remaining) return Found::kRefill;  // only after a line end: the look-ahead is data
  // The line as far as the buffer holds it: up to its CR, LF or Ctrl-Z.
  const uint32_t lineEnd = k + textio::OrdinaryPrefix(d + k, static_cast<uint16_t>(remaining - k));

  // The number and the separator, with the integer reader's checks; anything it would report
  // is left to it.
  if (!ScanEntryStart(d + k, lineEnd - k, entry)) {
    return lineEnd >= remaining ? FindCut(k, remaining) : Found::kNothing;
  }
  Scanned(k, WrittenAsIs(d + k, entry));
  return TextEndingAt(start, lineEnd);
}

// An entry from k to the end of the buffer, with no line end: a sign or none, digits, and
// separators, the end of the buffer cutting the digits or the separator.
Found Entries::FindCut(uint32_t k, uint32_t remaining) {
  const uint8_t* line = Data() + k;
  const uint32_t length = remaining - k;
  if (length >= 16) return Found::kNothing;
  const uint32_t inLine = (1u << length) - 1u;
  const ByteClasses c = Classify16(line);
  entry.numberAt = 0;
  entry.negative = line[0] == '-';
  entry.plus = line[0] == '+';
  entry.digits = entry.negative || entry.plus ? 1 : 0;
  entry.count = RunFrom(c.digit & inLine, entry.digits);
  const uint32_t after = entry.digits + entry.count;
  if (entry.count == 0 || entry.count > 8) return Found::kNothing;
  lineAt = k;
  if (after == length) return Found::kDigitsCut;
  return (c.separator & inLine) >> after == inLine >> after ? Found::kSeparatorCut
                                                            : Found::kNothing;
}

// Finds how much of the text that starts at `from` (its first character the look-ahead, or
// about to be) lies in the buffer.
Found Entries::FindText(uint32_t from) {
  const uint16_t remaining = source.Remaining();
  return TextEndingAt(
      from, from + textio::OrdinaryPrefix(Data() + from, static_cast<uint16_t>(remaining - from)));
}

// The text from `from` to the first CR, LF or Ctrl-Z at lineEnd, or to the buffer's end.
Found Entries::TextEndingAt(uint32_t from, uint32_t lineEnd) {
  start = from;
  const uint16_t remaining = source.Remaining();
  if (lineEnd >= remaining) {
    return remaining - from < kEntryTextLength ? Found::kTextCrosses : Found::kNumber;
  }
  if (Data()[lineEnd] == kCtrlZ) return Found::kNumber;
  end = lineEnd;
  length = static_cast<uint8_t>(end - from < kEntryTextLength ? end - from : kEntryTextLength);
  return Found::kWholeEntry;
}

// The source as the READ of the number and the skip of the separator leave it: the first
// character of the text is the look-ahead, fetched.
void Entries::TakeNumber() {
  textio::LeaveAsAfterFetch(source, start, Data()[start]);
  p.LeaveClosedStatement(rt::StatementKind::kRead, sourceAt);
}

// The source as the READLN leaves it: the look-ahead is the line end just met, consumed, and
// the next fetch is pending.
void Entries::TakeWholeEntry() {
  textio::LeaveAsAfterReadLine(source, end, Data()[end]);
}

}  // namespace entries

using namespace entries;

Taken TakeEntries(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar source,
                  textio::FileVar target, uint8_t* text, int32_t& n) {
  // The source as AtEnd and Peek find it: a text file read byte by byte. The statements push
  // one level, which must be free.
  dos::FarPtr sourceAt, targetAt;
  if (!WholeEntriesOn || !p.StatementRoom()) return Taken::kNothing;
  Entries e{p, textio::ReadByteWise(p, source, sourceAt), sourceAt};
  const RawBlock copy = textio::WrittenByteWise(p, target, targetAt);
  if (e.source.IsNull() || copy.IsNull() || e.source.at == copy.at) return Taken::kNothing;
  e.segment = p.memory.At({0, e.source.BufferSegment()});
  const WriteCalls& writes = kWriteCalls;
  const ReadCalls& reads = kReadCalls;
  for (;;) {
    if (e.TakeCommonEntries(v, letter, copy, targetAt, writes, reads, text)) {
      n = e.Number();
      return Taken::kEntry;
    }
    Found found = e.Find();
    // Every way on but a whole entry may fill the source's buffer again.
    if (found != Found::kWholeEntry) e.BufferRefilled();
    if (found == Found::kRefill) {
      // The loop's test for the end of the catalogue makes the fetch.
      if (textio::AtEnd(p.From(reads.location[ReadCalls::kAtEnd]), source)) return Taken::kNothing;
      continue;
    }
    if (found == Found::kNothing || found == Found::kDigitsCut || found == Found::kSeparatorCut) {
      const Read read = found == Found::kNothing ? e.ReadNumber(source, reads)
                                                 : e.ReadCutNumber(source, reads, found);
      if (read == Read::kEnd) return Taken::kNothing;
      n = e.Number();
      if (read == Read::kOther) return Taken::kNumber;
      found = e.FindText(0);
    }
    switch (found) {
      case Found::kWholeEntry: {
        // The number's value is needed only where the source does not hold it as written.
        const LineParts line{e.numberLength != 0 ? 0 : e.Number(),
                             e.Prefixed(v),
                             e.numberLength != 0 ? e.Data() + e.numberText : nullptr,
                             e.numberLength,
                             e.Data() + e.start,
                             e.length};
        if (PutLine(p, letter, copy, targetAt, line, writes)) {
          e.TakeWholeEntry();
          continue;
        }
        break;  // the line does not fit in the copy's buffer
      }
      case Found::kTextCrosses:
        if (e.PutCrossingEntry(v, letter, copy, targetAt, writes, reads, text)) continue;
        n = e.Number();
        return Taken::kEntry;
      default:
        break;
    }
    // The READLN and the WRITELN go on from the first character of the text.
    n = e.Number();
    e.TakeNumber();
    return Taken::kNumber;
  }
}

}  // namespace tool
