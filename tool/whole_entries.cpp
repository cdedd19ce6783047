// Catalogue entries taken straight from the source's buffer, byte for byte as the read
// statements take them, and their lines put straight into the copy's buffer.
#include <cstring>

#include "textio/buffer_runs.h"
#include "textio/files.h"
#include "textio/numbers.h"
#include "textio/statements.h"
#include "tool/catconv.h"
#include "tool/entry_scan.h"
#include "tool/short_copy.h"
#include "tool/whole_lines.h"

namespace tool {
namespace {

using textio::RawBlock;
namespace field = textio::field;

constexpr uint8_t kTab = 9, kCR = 0x0D, kLF = 0x0A, kCtrlZ = 0x1A;
constexpr uint8_t kLastSeparator = 32;
constexpr uint8_t kEntryTextLength = 80;
// A READLN leaves its file so: the line end consumed, nothing fetched yet.
constexpr uint8_t kReadingAfterLineEnd =
    textio::kReadable | textio::kFetchPending | textio::kAtLineEnd;

// The report locations of the loop's reading calls, in the order of kReadCallsBeforeTakeEntries.
struct ReadCalls {
  enum { kAtEnd, kReadInteger, kEndRead, kPeek, kAdvance, kReadString, kEndReadLine };
  uint32_t location[7];
};

// How much of the next entry lies in the source's buffer.
enum class Found {
  kNothing,      // nothing that can be taken: the statements read on
  kRefill,       // only the line end before it: the next fetch refills the buffer
  kNumber,       // its number and separator, up to the first character of its text
  kTextCrosses,  // all but the end of its text, which the READLN reads on from the refill
  kWholeEntry,   // all of it, up to its line end
};

// Where the statements' READ of a number and skip of its separator have left the source.
enum class Read {
  kEnd,    // the loop's test found the end of the catalogue
  kText,   // at the first character of the text, fetched as the look-ahead
  kOther,  // anywhere else: the READLN goes on from there
};

struct Entries {
  rt::Program& p;
  RawBlock source;
  dos::FarPtr sourceAt;

  // The entry found: its number (made from its digits only when it is needed, as long as the
  // buffer holds them), where its text starts, its length as read, and the line end after it,
  // counted from the source's Cursor.
  int32_t n = 0;
  bool numberMade = false;
  bool scanned = false;  // the number is the one in `entry`, not one the statements read
  uint32_t lineAt = 0;
  EntryStart entry{};
  uint32_t start = 0, end = 0;
  uint8_t length = 0;
  // Where the number stands as WriteInteger writes it, and its length; 0 when it does not.
  uint32_t numberText = 0;
  uint8_t numberLength = 0;

  int32_t Number() {
    if (!numberMade) n = EntryNumber(Data() + lineAt, entry);
    numberMade = true;
    return n;
  }
  // Only the numbers 0 to 71 can be exempt: a number written with a sign or three digits or
  // more, and no leading zero, is prefixed without a look at the set.
  bool Prefixed(const ToolVariables& v) {
    if (scanned && numberLength != 0 && (entry.negative || entry.count > 2)) return true;
    return !IsExempt(v, Number());
  }
  const uint8_t* Data() const {
    return p.memory.At({source.Get16(field::kCursor), source.Get16(field::kBuffer + 2)});
  }
  void Move(uint32_t by) const {
    source.Put16(field::kCursor, static_cast<uint16_t>(source.Get16(field::kCursor) + by));
    source.Put16(field::kRemaining, static_cast<uint16_t>(source.Get16(field::kRemaining) - by));
  }
  Found Find();
  Found FindText(uint32_t from);
  Found TextEndingAt(uint32_t from, uint32_t lineEnd);
  Read ReadNumber(textio::FileVar f, const ReadCalls& reads);
  void TakeNumber();
  void TakeWholeEntry();
  void ReadCrossingText(uint8_t* text, const ReadCalls& reads);
};

// Finds how much of the next entry lies in the buffer. Every byte looked at lies before the
// last byte of data in the buffer, so no fetch of the statements would refill. Changes nothing.
Found Entries::Find() {
  // After a READLN, d[0] is the byte of its line end; after a fetch, the look-ahead.
  const uint8_t state = source.at[field::kState];
  uint32_t k;
  if (state == kReadingAfterLineEnd) {
    k = 1;
  } else if (state == textio::kReadable) {
    k = 0;
  } else {
    return Found::kNothing;
  }
  const uint16_t cursor = source.Get16(field::kCursor);
  const uint16_t remaining = source.Get16(field::kRemaining);
  if (remaining == 0 || uint32_t{cursor} + remaining > 0x10000u) return Found::kNothing;
  const uint8_t* d = Data();
  // The LFs that follow a CR belong to its line end.
  if (k == 1 && source.at[field::kLineEndChar] == kCR) {
    while (k < remaining && d[k] == kLF) ++k;
  }
  if (k >= remaining) return Found::kRefill;  // only after a line end: the look-ahead is data
  // The line as far as the buffer holds it: up to its CR, LF or Ctrl-Z.
  const uint32_t lineEnd = k + textio::OrdinaryPrefix(d + k, static_cast<uint16_t>(remaining - k));

  // The number and the separator, with the integer reader's checks; anything it would report
  // is left to it.
  if (!ScanEntryStart(d + k, lineEnd - k, entry)) return Found::kNothing;
  lineAt = k;
  numberMade = false;
  scanned = true;
  start = k + entry.text;
  const bool asIs = WrittenAsIs(d + k, entry);
  numberText = asIs ? k + entry.numberAt : 0;
  numberLength = asIs ? static_cast<uint8_t>(entry.digits + entry.count - entry.numberAt) : 0;
  return TextEndingAt(start, lineEnd);
}

// Finds how much of the text that starts at `from` (its first character the look-ahead, or
// about to be) lies in the buffer.
Found Entries::FindText(uint32_t from) {
  const uint16_t remaining = source.Get16(field::kRemaining);
  return TextEndingAt(
      from, from + textio::OrdinaryPrefix(Data() + from, static_cast<uint16_t>(remaining - from)));
}

// The text from `from` to the first CR, LF or Ctrl-Z at lineEnd, or to the buffer's end.
Found Entries::TextEndingAt(uint32_t from, uint32_t lineEnd) {
  start = from;
  const uint16_t remaining = source.Get16(field::kRemaining);
  if (lineEnd >= remaining) {
    return remaining - from < kEntryTextLength ? Found::kTextCrosses : Found::kNumber;
  }
  if (Data()[lineEnd] == kCtrlZ) return Found::kNumber;
  end = lineEnd;
  length = static_cast<uint8_t>(end - from < kEntryTextLength ? end - from : kEntryTextLength);
  return Found::kWholeEntry;
}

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
  scanned = false;
  p.CallerLocation = reads.location[ReadCalls::kEndRead];
  textio::EndStatement(p);
  for (;;) {
    p.CallerLocation = reads.location[ReadCalls::kPeek];
    if (textio::Peek(p, f) > kLastSeparator) break;
    p.CallerLocation = reads.location[ReadCalls::kAdvance];
    textio::Advance(p, f);
  }
  const uint16_t cursor = source.Get16(field::kCursor);
  const uint16_t remaining = source.Get16(field::kRemaining);
  numberLength = 0;
  return source.at[field::kState] == textio::kReadable && remaining != 0 &&
                 uint32_t{cursor} + remaining <= 0x10000u
             ? Read::kText
             : Read::kOther;
}

// The source as the READ of the number and the skip of the separator leave it: the first
// character of the text is the look-ahead, fetched.
void Entries::TakeNumber() {
  source.at[field::kLookAhead] = Data()[start];
  source.at[field::kState] = textio::kReadable;
  Move(start);
  p.StatementStack[p.statementCount] = {rt::StatementKind::kRead, sourceAt};
}

// The source as the READLN leaves it: the look-ahead is the line end just met, consumed, and
// the next fetch is pending.
void Entries::TakeWholeEntry() {
  source.at[field::kLineEndChar] = Data()[end];
  source.at[field::kLookAhead] = ' ';
  source.at[field::kState] = kReadingAfterLineEnd;
  Move(end);
}

// The READLN of a text that runs on past the buffer: its characters up to the buffer's last
// byte are taken, as the ReadString takes them, and its fetch after them refills the buffer.
// When the text ends in a line end in the new data, the READLN ends there; otherwise the
// fetch, the ReadString and the READLN go on as in the loop.
void Entries::ReadCrossingText(uint8_t* text, const ReadCalls& reads) {
  Number();  // before the refill overwrites its digits
  const uint16_t remaining = source.Get16(field::kRemaining);
  const uint8_t taken = static_cast<uint8_t>(remaining - start);
  CopyShort(text + 1, Data() + start, taken);
  source.at[field::kLookAhead] = Data()[remaining - 1];
  source.at[field::kState] = textio::kReadable;
  Move(remaining - 1u);
  p.StatementStack[p.statementCount++] = {rt::StatementKind::kReadLine, sourceAt};
  p.CallerLocation = reads.location[ReadCalls::kReadString];
  const textio::Block block(p.memory, sourceAt);
  const uint16_t got = textio::FillBuffer(p, block);
  const uint16_t buffer = source.Get16(field::kBuffer);
  source.Put16(field::kCursor, buffer);
  source.Put16(field::kRemaining, got);

  const uint8_t* d = Data();
  const uint16_t rest =
      got == 0 || uint32_t{buffer} + got > 0x10000u ? got : textio::OrdinaryPrefix(d, got);
  if (rest < got && d[rest] != kCtrlZ) {
    const uint32_t whole = uint32_t{taken} + rest;
    const uint8_t length =
        static_cast<uint8_t>(whole < kEntryTextLength ? whole : kEntryTextLength);
    CopyShort(text + 1 + taken, d, length - static_cast<uint32_t>(taken));
    text[0] = length;
    source.at[field::kLineEndChar] = d[rest];
    source.at[field::kLookAhead] = ' ';
    source.at[field::kState] = kReadingAfterLineEnd;
    Move(rest);
    p.CallerLocation = reads.location[ReadCalls::kEndReadLine];
    --p.statementCount;
    return;
  }
  textio::FetchRefilled(p, block);
  textio::ResumeReadString(p, text, kEntryTextLength, taken);
  p.CallerLocation = reads.location[ReadCalls::kEndReadLine];
  textio::EndStatement(p);
}

}  // namespace

Taken TakeEntries(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar source,
                  textio::FileVar target, uint8_t* text, int32_t& n, rt::CallSite here) {
  // The source as AtEnd and Peek find it: a text file read byte by byte. The statements push
  // one level, which must be free.
  dos::FarPtr sourceAt, targetAt;
  if (!WholeEntriesOn || p.statementCount >= 4 || !textio::BlockOf(p, source, sourceAt)) {
    return Taken::kNothing;
  }
  Entries e{p, RawBlock::Of(p, textio::Block(p.memory, sourceAt)), sourceAt};
  const RawBlock copy = Copy(p, target, targetAt);
  if (e.source.at == nullptr || copy.at == nullptr || e.source.at == copy.at ||
      e.source.Get16(field::kTag) != textio::kTag || e.source.at[field::kIsText] == 0 ||
      e.source.Get16(field::kFetchOp) != static_cast<uint16_t>(textio::Routine::kGetByte)) {
    return Taken::kNothing;
  }
  // The loop's calls come before this call.
  WriteCalls writes;
  LocateCalls(here, kWriteCallsBeforeTakeEntries, writes.location);
  ReadCalls reads;
  LocateCalls(here, kReadCallsBeforeTakeEntries, reads.location);
  for (;;) {
    Found found = e.Find();
    if (found == Found::kRefill) {
      // The loop's test for the end of the catalogue makes the fetch.
      p.CallerLocation = reads.location[ReadCalls::kAtEnd];
      if (textio::AtEnd(p, source)) return Taken::kNothing;
      continue;
    }
    if (found == Found::kNothing) {
      const Read read = e.ReadNumber(source, reads);
      if (read == Read::kEnd) return Taken::kNothing;
      n = e.Number();
      if (read == Read::kOther) return Taken::kNumber;
      found = e.FindText(0);
    }
    switch (found) {
      case Found::kWholeEntry: {
        const LineParts line{e.Number(),
                             e.Prefixed(v),
                             e.numberLength != 0 ? e.Data() + e.numberText : nullptr,
                             e.numberLength,
                             e.Data() + e.start,
                             e.length,
                             true};
        if (PutLineInPlace(p, letter, copy, targetAt, line) ||
            PutLine(p, letter, copy, targetAt, line, writes)) {
          e.TakeWholeEntry();
          continue;
        }
        break;  // the line does not fit in the copy's buffer
      }
      case Found::kTextCrosses: {
        e.ReadCrossingText(text, reads);
        n = e.Number();
        const LineParts line{n, e.Prefixed(v), nullptr, 0, text + 1, text[0], false};
        if (PutLineInPlace(p, letter, copy, targetAt, line) ||
            PutLine(p, letter, copy, targetAt, line, writes)) {
          continue;
        }
        return Taken::kEntry;
      }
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
