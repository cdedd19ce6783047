// The readings of TakeEntries that go through the statements' own routines, or stand for
// them across a refill of the source's buffer.
#include "textio/numbers.h"
#include "textio/statements.h"
#include "tool/fast_path/entries.h"
#include "tool/fast_path/short_copy.h"

namespace tool {
namespace entries {

namespace field = textio::field;

// The loop's test for the end of the catalogue, the READ of the number and the skip of the
// separator, made by the statements themselves: for an entry whose number or separator the
// buffer cuts, or that the statements must report.
Read Entries::ReadNumber(textio::FileVar f, const ReadCalls& reads) {
  p.CallerLocation = reads.location[ReadCalls::kAtEnd];
  if (textio::AtEnd(p, f)) return Read::kEnd;
  p.StatementStack[p.statementCount++] = {rt::StatementKind::kRead, sourceAt};
  p.CallerLocation = reads.location[ReadCalls::kReadInteger];
  n = textio::ReadInteger(p);
  numberMade = true;
  numberKept = false;
  scanned = false;
  numberLength = 0;
  p.CallerLocation = reads.location[ReadCalls::kEndRead];
  textio::EndStatement(p);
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
    const uint16_t last = static_cast<uint16_t>(source.Get16(field::kRemaining) - 1u);
    const uint32_t magnitude = DigitsValue(d + entry.digits, entry.count);
    source.at[field::kLookAhead] = Data()[last];
    source.at[field::kState] = textio::kReadable;
    Move(last);
    p.StatementStack[p.statementCount++] = {rt::StatementKind::kRead, sourceAt};
    p.CallerLocation = reads.location[ReadCalls::kReadInteger];
    n = textio::ResumeReadInteger(p, entry.negative, magnitude);
    p.CallerLocation = reads.location[ReadCalls::kEndRead];
    textio::EndStatement(p);
  } else {
    // The READ leaves the byte after the digits as the look-ahead.
    n = EntryNumber(d, entry);
    const uint32_t after = lineAt + entry.digits + entry.count;
    source.at[field::kLookAhead] = Data()[after];
    source.at[field::kState] = textio::kReadable;
    Move(after);
    p.StatementStack[p.statementCount] = {rt::StatementKind::kRead, sourceAt};
  }
  return SkipSeparator(f, reads);
}

// The loop's skip of the separator, from the look-ahead. While the next byte is an ordinary one
// in the buffer, a Peek and an Advance are a move of the cursor; the loop's own Peek and Advance
// go on from there (a line end, the end of the buffer).
Read Entries::SkipSeparator(textio::FileVar f, const ReadCalls& reads) {
  if (source.at[field::kState] == textio::kReadable) {
    const uint16_t cursor = source.Get16(field::kCursor);
    const uint16_t remaining = source.Get16(field::kRemaining);
    if (remaining != 0 && uint32_t{cursor} + remaining <= 0x10000u) {
      const uint8_t* d = Data();
      uint32_t j = 0;
      while (d[j] <= kLastSeparator && j + 1u < remaining && textio::IsOrdinary(d[j + 1])) ++j;
      if (j != 0) {
        source.at[field::kLookAhead] = d[j];
        Move(j);
      }
      // The Peek that ends the skip has nothing to fetch: it only finds the text's first
      // character.
      if (d[j] > kLastSeparator) {
        p.CallerLocation = reads.location[ReadCalls::kPeek];
        return Read::kText;
      }
    }
  }
  for (;;) {
    p.CallerLocation = reads.location[ReadCalls::kPeek];
    if (textio::Peek(p, f) > kLastSeparator) break;
    p.CallerLocation = reads.location[ReadCalls::kAdvance];
    textio::Advance(p, f);
  }
  const uint16_t cursor = source.Get16(field::kCursor);
  const uint16_t remaining = source.Get16(field::kRemaining);
  return source.at[field::kState] == textio::kReadable && remaining != 0 &&
                 uint32_t{cursor} + remaining <= 0x10000u
             ? Read::kText
             : Read::kOther;
}

}  // namespace entries
}  // namespace tool
