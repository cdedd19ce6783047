// SPDX-License-Identifier: GPL-3.0-or-later
// The readings of TakeEntries that go through the statements' own routines, or stand for
// them across a refill of the source's buffer.
#include "textio/numbers.h"
#include "textio/statements.h"
#include "tool/fast_path/entries.h"
#include "tool/fast_path/short_copy.h"

namespace tool {
namespace entries {

// The loop's test for the end of the catalogue, the READ of the number and the skip of the
// separator, made by the statements themselves: for an entry whose number or separator the
// buffer cuts, or that the statements must report.
Read Entries::ReadNumber(textio::FileVar f, const ReadCalls& reads) {
  if (textio::AtEnd(p.From(reads.location[ReadCalls::kAtEnd]), f)) return Read::kEnd;
  p.OpenStatement(rt::StatementKind::kRead, sourceAt);
  n = textio::ReadInteger(p.From(reads.location[ReadCalls::kReadInteger]));
  numberMade = true;
  numberKept = false;
  scanned = false;
  numberLength = 0;
  textio::EndStatement(p.From(reads.location[ReadCalls::kEndRead]));
  return SkipSeparator(f, reads);
}

// The READ of a number whose digits or separator the end of the buffer cuts. The loop's test
// for the end and the READ's fetches within the buffer are moves of the cursor; where its
// digits are cut, the READ is opened as the statements open it and the integer reader goes on
// with the fetch that refills.
Read Entries::ReadCutNumber(textio::FileVar f, const ReadCalls& reads, Found cut) {
  const uint8_t* d = Data() + lineAt;
  scanned = false;
  numberMade = true;
  numberKept = false;
  numberLength = 0;
  if (cut == Found::kDigitsCut) {
    const uint16_t last = static_cast<uint16_t>(source.Remaining() - 1u);
    const uint32_t magnitude = DigitsValue(d + entry.digits, entry.count);
    textio::LeaveAsAfterFetch(source, last, Data()[last]);
    p.OpenStatement(rt::StatementKind::kRead, sourceAt);
    n = textio::ResumeReadInteger(p.From(reads.location[ReadCalls::kReadInteger]), entry.negative,
                                  magnitude);
    textio::EndStatement(p.From(reads.location[ReadCalls::kEndRead]));
  } else {
    // The READ leaves the byte after the digits as the look-ahead.
    n = EntryNumber(d, entry);
    const uint32_t after = lineAt + entry.digits + entry.count;
    textio::LeaveAsAfterFetch(source, after, Data()[after]);
    p.LeaveClosedStatement(rt::StatementKind::kRead, sourceAt);
  }
  return SkipSeparator(f, reads);
}

// The loop's skip of the separator, from the look-ahead. While the next byte is an ordinary one
// in the buffer, a Peek and an Advance are a move of the cursor; the loop's own Peek and Advance
// go on from there (a line end, the end of the buffer).
Read Entries::SkipSeparator(textio::FileVar f, const ReadCalls& reads) {
  if (source.State() == textio::kStateAfterFetch) {
    const uint16_t cursor = source.Cursor();
    const uint16_t remaining = source.Remaining();
    if (remaining != 0 && uint32_t{cursor} + remaining <= 0x10000u) {
      const uint8_t* d = Data();
      uint32_t j = 0;
      while (d[j] <= kLastSeparator && j + 1u < remaining && textio::IsOrdinary(d[j + 1])) ++j;
      if (j != 0) textio::LeaveAsAfterFetch(source, j, d[j]);
      // The Peek that ends the skip has nothing to fetch: it only finds the text's first
      // character.
      if (d[j] > kLastSeparator) {
        p.From(reads.location[ReadCalls::kPeek]);
        return Read::kText;
      }
    }
  }
  for (;;) {
    if (textio::Peek(p.From(reads.location[ReadCalls::kPeek]), f) > kLastSeparator) break;
    textio::Advance(p.From(reads.location[ReadCalls::kAdvance]), f);
  }
  const uint16_t cursor = source.Cursor();
  const uint16_t remaining = source.Remaining();
  return source.State() == textio::kStateAfterFetch && remaining != 0 &&
                 uint32_t{cursor} + remaining <= 0x10000u
             ? Read::kText
             : Read::kOther;
}

}  // namespace entries
}  // namespace tool
