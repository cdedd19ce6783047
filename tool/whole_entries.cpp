// Catalogue entries taken straight from the source's buffer, and their lines put straight into
// the copy's buffer, byte for byte as the read and write statements convert them.
#include <array>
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

// "00" to "99", so that a number's digits are made two at a time.
constexpr auto kDigitPairs = [] {
  std::array<uint8_t, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<uint8_t>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<uint8_t>('0' + i % 10);
  }
  return pairs;
}();

// Puts the decimal digits of `magnitude` before `end`, without leading zeros; returns the first.
uint8_t* DigitsBefore(uint32_t magnitude, uint8_t* end) {
  for (; magnitude >= 100; magnitude /= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (magnitude % 100)], 2);
  }
  if (magnitude >= 10) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * magnitude], 2);
  } else {
    *--end = static_cast<uint8_t>('0' + magnitude);
  }
  return end;
}

// The report locations of the WRITELN's calls, in order: WriteInteger, WriteChar of the TAB,
// of the letter and of the colon, WriteString, EndStatement.
struct WriteCalls {
  uint32_t location[6];
};

WriteCalls CallsAround(rt::CallSite here, const int (&offsets)[6]) {
  WriteCalls calls;
  for (int i = 0; i < 6; ++i) calls.location[i] = static_cast<uint32_t>(here.location + offsets[i]);
  return calls;
}

// Writes an entry's line as the WRITELN does. When the line fills the copy's buffer, the buffer
// goes to DOS at the byte that fills it, from the state that the statement would be in there:
// the call in progress as the report location, the statement open, AtLineEnd cleared by the
// items before, the filling byte as LookAhead. Without calls to name, such a line is left to
// the statements (false, nothing changed).
bool PutLine(rt::Program& p, const ToolVariables& v, uint8_t letter, RawBlock target,
             dos::FarPtr targetAt, int32_t n, const uint8_t* text, uint8_t length,
             const WriteCalls* calls) {
  // The number at width 1, TAB, the prefix unless exempt, the text, CR LF.
  const uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  uint8_t digits[10];
  const uint8_t* first = DigitsBefore(magnitude, digits + sizeof digits);
  const uint32_t count = static_cast<uint32_t>(digits + sizeof digits - first);
  const bool prefixed = !IsExempt(v, n);
  const uint32_t number = (n < 0 ? 1u : 0u) + count;
  // Where each call's bytes end in the line.
  const uint32_t ends[6] = {number,
                            number + 1u,
                            number + (prefixed ? 2u : 1u),
                            number + (prefixed ? 3u : 1u),
                            number + (prefixed ? 3u : 1u) + length,
                            number + (prefixed ? 3u : 1u) + length + 2u};
  const uint32_t lineLength = ends[5];
  const uint16_t room = target.Get16(field::kRemaining);
  const uint16_t out = target.Get16(field::kCursor);
  const uint16_t segment = target.Get16(field::kBuffer + 2);
  if (uint32_t{out} + room > 0x10000u || room == 0) return false;
  const bool fills = lineLength >= room;
  if (fills &&
      (calls == nullptr ||
       uint32_t{target.Get16(field::kBuffer)} + target.Get16(field::kBufferSize) > 0x10000u ||
       lineLength - room >= target.Get16(field::kBufferSize))) {
    return false;
  }

  // The line, straight into the buffer when it fits there.
  uint8_t line[11 + 3 + 255 + 2];
  uint8_t* o = fills ? line : p.memory.At({out, segment});
  if (n < 0) *o++ = '-';
  std::memcpy(o, first, count);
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

  uint32_t done = 0;
  uint16_t at = out;
  uint16_t left = room;
  if (fills) {
    std::memcpy(p.memory.At({out, segment}), line, room);
    uint32_t call = 0;
    while (ends[call] < room) ++call;  // the call that puts the filling byte
    uint8_t state = target.at[field::kState];
    if (call != 0) state = static_cast<uint8_t>(state & ~textio::kAtLineEnd);
    target.at[field::kState] = state;
    target.at[field::kLookAhead] = line[room - 1];
    target.Put16(field::kCursor, static_cast<uint16_t>(out + room));
    target.Put16(field::kRemaining, 0);
    p.StatementStack[p.statementCount++] = {rt::StatementKind::kWriteLine, targetAt};
    p.CallerLocation = calls->location[call];
    textio::FlushBuffer(p, textio::Block(p.memory, targetAt));
    --p.statementCount;
    p.CallerLocation = calls->location[5];
    done = room;
    at = target.Get16(field::kCursor);
    left = target.Get16(field::kRemaining);
  }
  const uint32_t rest = lineLength - done;
  if (fills) std::memcpy(p.memory.At({at, segment}), line + done, rest);
  // The copy as the WRITELN leaves it: its last byte the LF of a complete line.
  target.Put16(field::kCursor, static_cast<uint16_t>(at + rest));
  target.Put16(field::kRemaining, static_cast<uint16_t>(left - rest));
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
                 textio::FileVar target, uint8_t* text, int32_t& n, rt::CallSite here) {
  // The WRITELN's calls come before this call in the conversion loop.
  const WriteCalls calls = CallsAround(here, kWriteCallsBeforeTakeEntries);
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
        PutLine(p, v, letter, e.target, targetAt, e.n, e.Data() + e.start, e.length, &calls)) {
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
                    const uint8_t* text, int32_t n, rt::CallSite here) {
  dos::FarPtr targetAt;
  const RawBlock t = Copy(p, target, targetAt);
  if (!WholeEntriesOn || p.statementCount >= 4 || t.at == nullptr) return false;
  // The WRITELN's calls follow this call in the conversion loop.
  const WriteCalls calls = CallsAround(here, kWriteCallsAfterWriteWholeLine);
  return PutLine(p, v, letter, t, targetAt, n, text + 1, text[0], &calls);
}

}  // namespace tool
