// Catalogue entries taken straight from the source's buffer, and their lines put straight into
// the copy's buffer, byte for byte as the read and write statements convert them.
#include <cstring>

#include "textio/buffer_runs.h"
#include "textio/files.h"
#include "tool/catconv.h"

namespace tool {
namespace {

using textio::RawBlock;
namespace field = textio::field;

constexpr uint8_t kTab = 9, kCR = 0x0D, kLF = 0x0A, kCtrlZ = 0x1A;
constexpr uint8_t kLastSeparator = 32;
constexpr uint8_t kEntryTextLength = 80;
constexpr uint32_t kLastSafeMagnitude = 214748364;  // as the integer reader tests it
constexpr uint8_t kLargestLastDigit = 7;
constexpr uint8_t kReadingAfterLineEnd =
    textio::kReadable | textio::kFetchPending | textio::kAtLineEnd;

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// Writes an entry's line as the WRITELN does when the line fits in the copy's buffer without
// filling it (a line that fills it is flushed by the statements, where they fill it).
bool PutLine(rt::Program& p, const ToolVariables& v, uint8_t letter, RawBlock target,
             dos::FarPtr targetAt, int32_t n, const uint8_t* text, uint8_t length) {
  // The number at width 1, TAB, the prefix unless exempt, the text, CR LF.
  uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  uint32_t count = 1;
  for (uint32_t power = 10; count < 10 && magnitude >= power; power *= 10) ++count;
  const bool prefixed = !IsExempt(v, n);
  const uint32_t lineLength = (n < 0 ? 1u : 0u) + count + 1u + (prefixed ? 2u : 0u) + length + 2u;
  const uint16_t room = target.Get16(field::kRemaining);
  const uint16_t out = target.Get16(field::kCursor);
  if (lineLength >= room || uint32_t{out} + room > 0x10000u) return false;

  uint8_t* o = p.memory.At({out, target.Get16(field::kBuffer + 2)});
  if (n < 0) *o++ = '-';
  for (uint32_t i = count; i-- != 0; magnitude /= 10)
    o[i] = static_cast<uint8_t>('0' + magnitude % 10);
  o += count;
  *o++ = kTab;
  if (prefixed) {
    *o++ = letter;
    *o++ = ':';
  }
  std::memcpy(o, text, length);
  o += length;
  *o++ = kCR;
  *o = kLF;
  // The copy as the WRITELN leaves it: its last byte the LF of a complete line.
  target.Put16(field::kCursor, static_cast<uint16_t>(out + lineLength));
  target.Put16(field::kRemaining, static_cast<uint16_t>(room - lineLength));
  target.at[field::kLookAhead] = kLF;
  target.at[field::kState] = static_cast<uint8_t>(target.at[field::kState] | textio::kAtLineEnd);
  p.StatementStack[p.statementCount] = {rt::StatementKind::kWriteLine, targetAt};
  return true;
}

// The copy as SelectFile finds it, when it is a disk file open for writing byte by byte (which
// a WRITELN does not flush) and its block lies within its segment; null otherwise.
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

// How much of the next entry lies in the source's buffer.
enum class Found { kNothing, kNumber, kWholeEntry };

struct Entries {
  rt::Program& p;
  const ToolVariables& v;
  uint8_t letter;
  RawBlock source;
  dos::FarPtr sourceAt;
  RawBlock target;
  dos::FarPtr targetAt;

  // The entry found: its number, where its text starts, its length as read, and the line end
  // after it, counted from the source's Cursor.
  int32_t n = 0;
  uint32_t start = 0, end = 0;
  uint8_t length = 0;

  const uint8_t* Data() const {
    return p.memory.At({source.Get16(field::kCursor), source.Get16(field::kBuffer + 2)});
  }
  Found Find();
  void TakeNumber();
  void TakeRead(uint8_t* text);
};

// Finds how much of the next entry lies in the buffer: nothing that can be taken, its number and
// separator up to the first character of its text, or all of it. Changes nothing.
Found Entries::Find() {
  // The source as a READLN leaves it: its line end consumed, nothing fetched yet.
  if (source.at[field::kState] != kReadingAfterLineEnd) return Found::kNothing;
  const uint16_t cursor = source.Get16(field::kCursor);
  const uint16_t remaining = source.Get16(field::kRemaining);
  if (remaining == 0 || uint32_t{cursor} + remaining > 0x10000u) return Found::kNothing;
  // d[0] is the byte of that line end, d[remaining - 1] the last byte of data in the buffer.
  // Every byte looked at lies before it, so no fetch of the statements would refill.
  const uint8_t* d = Data();
  uint32_t k = 1;
  // The LFs that follow a CR belong to its line end.
  if (source.at[field::kLineEndChar] == kCR) {
    while (k < remaining && d[k] == kLF) ++k;
  }

  // The number: blanks and TABs, a sign, digits, with the integer reader's checks; anything
  // it would report is left to it.
  while (k < remaining && (d[k] == ' ' || d[k] == kTab)) ++k;
  if (k >= remaining) return Found::kNothing;
  const bool negative = d[k] == '-';
  if (d[k] == '-' || d[k] == '+') ++k;
  if (k >= remaining || !IsDigit(d[k])) return Found::kNothing;
  uint32_t magnitude = 0;
  for (; k < remaining && IsDigit(d[k]); ++k) {
    const uint8_t digit = static_cast<uint8_t>(d[k] - '0');
    if (magnitude > kLastSafeMagnitude ||
        (magnitude == kLastSafeMagnitude && digit > kLargestLastDigit)) {
      return Found::kNothing;
    }
    magnitude = 10 * magnitude + digit;
  }
  // The separator within the line: bytes up to the blank that are no line end or Ctrl-Z.
  for (; k < remaining && d[k] <= kLastSeparator; ++k) {
    if (d[k] == kCR || d[k] == kLF || d[k] == kCtrlZ) return Found::kNothing;
  }
  if (k >= remaining) return Found::kNothing;
  start = k;
  n = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
  // The text, up to a CR or LF that is still in the buffer.
  end = start + textio::OrdinaryPrefix(d + start, static_cast<uint16_t>(remaining - start));
  if (end >= remaining || d[end] == kCtrlZ) return Found::kNumber;
  length = static_cast<uint8_t>(end - start < kEntryTextLength ? end - start : kEntryTextLength);
  return Found::kWholeEntry;
}

// The source as the READ of the number and the skip of the separator leave it: the first
// character of the text is the look-ahead, fetched.
void Entries::TakeNumber() {
  source.at[field::kLookAhead] = Data()[start];
  source.at[field::kState] = textio::kReadable;
  source.Put16(field::kCursor, static_cast<uint16_t>(source.Get16(field::kCursor) + start));
  source.Put16(field::kRemaining, static_cast<uint16_t>(source.Get16(field::kRemaining) - start));
  p.StatementStack[p.statementCount] = {rt::StatementKind::kRead, sourceAt};
}

// The text string and the source as the READLN leaves them: the look-ahead is the line end
// just met, consumed, and the next fetch is pending (the state is unchanged).
void Entries::TakeRead(uint8_t* text) {
  const uint8_t* d = Data();
  text[0] = length;
  std::memcpy(text + 1, d + start, length);
  source.at[field::kLineEndChar] = d[end];
  source.at[field::kLookAhead] = ' ';
  source.Put16(field::kCursor, static_cast<uint16_t>(source.Get16(field::kCursor) + end));
  source.Put16(field::kRemaining, static_cast<uint16_t>(source.Get16(field::kRemaining) - end));
}

}  // namespace

bool TakeEntries(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar source,
                 textio::FileVar target, uint8_t* text, int32_t& n) {
  // The source as AtEnd and Peek find it: a text file read byte by byte. The statements push
  // one level, which must be free.
  dos::FarPtr sourceAt, targetAt;
  if (!WholeEntriesOn || p.statementCount >= 4 || !textio::BlockOf(p, source, sourceAt)) {
    return false;
  }
  Entries e{p,        v,
            letter,   RawBlock::Of(p, textio::Block(p.memory, sourceAt)),
            sourceAt, Copy(p, target, targetAt),
            targetAt};
  if (e.source.at == nullptr || e.target.at == nullptr || e.source.at == e.target.at ||
      e.source.Get16(field::kTag) != textio::kTag || e.source.at[field::kIsText] == 0 ||
      e.source.Get16(field::kFetchOp) != static_cast<uint16_t>(textio::Routine::kGetByte)) {
    return false;
  }
  for (;;) {
    const Found found = e.Find();
    if (found == Found::kNothing) return false;
    if (found == Found::kWholeEntry &&
        PutLine(p, v, letter, e.target, targetAt, e.n, e.Data() + e.start, e.length)) {
      e.TakeRead(text);
      continue;
    }
    // The text crosses the end of the buffer, or the line does not fit in the copy's: the
    // READLN and the WRITELN go on from the first character of the text.
    e.TakeNumber();
    n = e.n;
    return true;
  }
}

bool WriteWholeLine(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar target,
                    const uint8_t* text, int32_t n) {
  dos::FarPtr targetAt;
  const RawBlock t = Copy(p, target, targetAt);
  if (!WholeEntriesOn || p.statementCount >= 4 || t.at == nullptr) return false;
  return PutLine(p, v, letter, t, targetAt, n, text + 1, text[0]);
}

}  // namespace tool
