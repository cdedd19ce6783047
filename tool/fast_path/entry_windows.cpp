// SPDX-License-Identifier: GPL-3.0-or-later
// Windows of common entries: where the layer says that nothing can tell the source's refills
// and the copy's flushes apart, the entries are converted straight from the host's read-ahead
// into the host's write-behind, their line ends found first, and the refills and flushes they
// stand for are made as one.
#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

#include "textio/buffer_runs.h"
#include "textio/buffer_windows.h"
#include "tool/catconv.h"
#include "tool/fast_path/entries.h"
#include "tool/fast_path/entry_scan.h"
#include "tool/fast_path/short_copy.h"
#include "tool/fast_path/whole_lines.h"

namespace tool {
namespace entries {
namespace {

// The line ends of `words` times sixty-four bytes at `from`, a word of bits for each; with the
// processor's 32-byte comparisons where it has them.
#if defined(__x86_64__) && defined(__SSE2__) && !defined(__AVX2__)
[[gnu::target("avx2")]] void FindHitsWide(const uint8_t* from, uint32_t words, uint64_t* hits) {
  const __m256i lineFeed = _mm256_set1_epi8(0x1A), carriageReturn = _mm256_set1_epi8(0x0D),
                bit4 = _mm256_set1_epi8(0x10);
  for (uint32_t w = 0; w < words; ++w, from += 64) {
    uint64_t word = 0;
    for (uint32_t half = 0; half < 2; ++half) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * half));
      // LF (0Ah) and Ctrl-Z (1Ah) differ only in bit 4, so one comparison finds both.
      const __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(v, bit4), lineFeed),
                                          _mm256_cmpeq_epi8(v, carriageReturn));
      word |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hit))} << (32 * half);
    }
    hits[w] = word;
  }
}
#endif

void FindHits(const uint8_t* from, uint32_t words, uint64_t* hits) {
#if defined(__x86_64__) && defined(__SSE2__) && !defined(__AVX2__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return FindHitsWide(from, words, hits);
#endif
  for (uint32_t w = 0; w < words; ++w) hits[w] = textio::LineEndHits64(from + 64 * w);
}

// The line ends of the data, sixty-four bytes at a time, found before the lines are converted.
class LineEnds {
 public:
  LineEnds(const uint8_t* data, uint32_t loadable) : data_(data), words_(loadable / 64) {}

  // The first CR, LF or Ctrl-Z at or after `from`; past the words that may be loaded, `kNone`.
  // Most lines end in the word they start in or the next: the two are looked at together, so
  // that which of them it is costs no branch.
  static constexpr uint32_t kNone = ~0u;
  uint32_t From(uint32_t from) {
    const uint32_t word = from / 64;
    if (word + 1 >= ready_ && !Ready(word + 1)) return kNone;
    const uint64_t low = ring_[word % kRing] >> (from % 64);
    const uint64_t high = ring_[(word + 1) % kRing];
    if ((low | high) == 0) return Beyond(word + 2);
    // Each is counted as if its word had a line end at its top, which spares the counts their
    // tests for none: where there is none, the other word's end is taken.
    constexpr uint64_t kTop = uint64_t{1} << 63;
    const uint32_t inLow = from + static_cast<uint32_t>(std::countr_zero(low | kTop));
    const uint32_t inHigh = (word + 1) * 64 + static_cast<uint32_t>(std::countr_zero(high | kTop));
    // Chosen by a mask, not a branch: which word a line ends in does not follow a pattern.
    const uint32_t inFirst = 0u - static_cast<uint32_t>(low != 0);
    return inHigh ^ ((inLow ^ inHigh) & inFirst);
  }

 private:
  // Whether the word's line ends are known, finding those of the next batch as needed. The
  // word after the last that may be loaded is known to hold none.
  bool Ready(uint32_t word) {
    while (word >= ready_ && ready_ < words_) {
      const uint32_t end = ready_ + kBatch < words_ ? ready_ + kBatch : words_;
      FindHits(data_ + 64 * ready_, end - ready_, ring_ + ready_ % kRing);
      ready_ = end;
      if (end == words_) ring_[ready_++ % kRing] = 0;
    }
    return word < ready_;
  }
  // The first line end in `word` or after it.
  uint32_t Beyond(uint32_t word) {
    for (; Ready(word); ++word) {
      if (const uint64_t bits = ring_[word % kRing]; bits != 0)
        return word * 64 + static_cast<uint32_t>(std::countr_zero(bits));
    }
    return kNone;
  }
  // Batches of sixty-four words, found ahead of the lines that need them, into a ring that holds
  // the last batch and the one before: a line's two words lie in them.
  static constexpr uint32_t kBatch = 64, kRing = 2 * kBatch;
  const uint8_t* data_;
  uint32_t words_;
  uint32_t ready_ = 0;  // the words before it are known
  uint64_t ring_[kRing];
};

// The room past a window's data that its loads may reach, and past its lines that its stores
// may: a text is moved in five sixteen-byte moves whatever its length, the number in one, and
// what they move past a line is overwritten by the next line or left unused.
constexpr uint32_t kLoadSlack = 96;
constexpr uint32_t kStoreSlack = 112;

// What follows the number in every line: TAB, the letter and the colon, in the order of the
// bytes in memory, and a fourth byte that the text overwrites.
uint32_t AfterNumber(uint8_t letter) {
  const uint8_t bytes[4] = {kTab, letter, ':', 0};
  uint32_t after;
  std::memcpy(&after, bytes, 4);
  return after;
}

// An entry's line put at `to`: the number as written, TAB, unless exempt the letter and the
// colon, the text's first `length` characters (at most 80), CR LF.
[[gnu::always_inline]] inline void PutWideLine(uint8_t* to, uint32_t afterNumber,
                                               const uint8_t* number, uint32_t numberLength,
                                               bool prefixed, const uint8_t* text,
                                               uint32_t length) {
  Move16(to, number);
  std::memcpy(to + numberLength, &afterNumber, 4);
  uint8_t* const o = to + TextOffset(numberLength, prefixed);
  MoveText(o, text);
  o[length] = 0x0D;
  o[length + 1] = 0x0A;
}

// Where an entry that starts with a digit has its text, its number written as the integer
// reader would read it and WriteInteger write it: one to nine digits, the first no zero unless
// it is all, then separators. 0 where it is not such an entry, or the text does not start
// within the line's first sixteen bytes and before `length`.
[[gnu::always_inline]] inline uint32_t PlainEntryText(const uint8_t* line, uint32_t length,
                                                      uint32_t& digits) {
  const ByteClasses c = Classify16(line);
  digits = RunFrom(c.digit, 0);
  if (digits - 1u >= kUncheckedDigits || (line[0] == '0' && digits != 1)) return 0;
  const uint32_t text = digits + RunFrom(c.separator, digits);
  return text > digits && text < 16 && text < length ? text : 0;
}

// How many of the bytes from `from` to `to` are `byte`: a window's last few, once a window.
uint32_t CountOf(const uint8_t* from, const uint8_t* to, uint8_t byte) {
  return static_cast<uint32_t>(std::count(from, to, byte));
}

}  // namespace

bool Entries::TakeWindow(const ToolVariables& v, uint8_t letter, RawBlock copy, dos::FarPtr copyAt,
                         const WriteCalls& writes) {
  const textio::DataAhead in = textio::ReadAhead(p, source);
  if (in.calls == 0 || in.loadable <= kLoadSlack) return false;
  const textio::RoomBehind out = textio::WriteBehind(p, copy);
  if (out.calls == 0 || out.bytes <= kStoreSlack) return false;
  const uint8_t* const d = in.data;
  const uint32_t size = source.BufferSize();
  const uint32_t outSize = copy.BufferSize();
  const uint32_t firstRefill = in.length - in.calls * size;  // where the first refill's bytes go
  const uint32_t inEnd =
      in.length < in.loadable - kLoadSlack ? in.length : in.loadable - kLoadSlack;
  const uint32_t outEnd =
      out.calls * outSize < out.bytes - kStoreSlack ? out.calls * outSize : out.bytes - kStoreSlack;
  LineEnds ends(d, in.loadable);
  uint8_t* const room = out.room;
  uint32_t put = out.put;
  uint32_t at = 0;  // the CR of the last line end taken
  uint8_t made[16];
  const uint32_t afterNumber = AfterNumber(letter);
  for (;;) {
    // The line end is CR LF, and the line ends at the next CR: a line that starts with another
    // LF (which would belong to the line end) ends there, an empty line has no number. The
    // bytes at the line end lie within the slack past inEnd.
    const uint32_t line = at + 2;
    if (d[at + 1] != kLF) break;
    const uint32_t end = ends.From(line);
    if (end >= inEnd || d[end] != kCR) break;
    const uint8_t* const l = d + line;
    // The number as it goes into the line, its length, and the text.
    const uint8_t* written = l;
    const uint8_t* text;
    uint32_t digits, number;
    bool prefixed;
    if (const uint32_t textAt = PlainEntryText(l, end - line, digits); textAt != 0) {
      number = digits;
      text = l + textAt;
      // Only the numbers 0 to 71 can be exempt.
      prefixed =
          digits > 2 || !IsExempt(v, digits == 1 ? l[0] - '0' : (l[0] - '0') * 10 + (l[1] - '0'));
    } else {
      EntryStart e;
      if (!ScanEntryStart(l, end - line, e)) break;
      text = l + e.text;
      if (WrittenAsIs(l, e)) {
        number = e.digits + e.count - e.numberAt;
        written = l + e.numberAt;
        prefixed = e.negative || e.count > 2 || !IsExempt(v, EntryNumber(l, e));
      } else {
        // A plus, leading zeros or -0: the number as WriteInteger writes its value.
        const int32_t n = EntryNumber(l, e);
        number = (n < 0 ? 1u : 0u) + DigitCount(Magnitude(n));
        made[0] = '-';
        DigitsBefore(Magnitude(n), made + number);
        written = made;
        prefixed = !IsExempt(v, n);
      }
    }
    const uint32_t textLength = static_cast<uint32_t>(d + end - text);
    const uint32_t length = textLength < kEntryTextLength ? textLength : kEntryTextLength;
    const uint32_t lineLength = LineLength(number, prefixed, length);
    if (put + lineLength > outEnd) break;
    PutWideLine(room + put, afterNumber, written, number, prefixed, text, length);
    put += lineLength;
    at = end;
  }
  if (at == 0) return false;  // no entry taken
  const uint32_t refills = at < firstRefill ? 0 : (at - firstRefill) / size + 1;
  // The calls in the order the statements make them: an entry's reads before its writes.
  auto takeRefills = [&] {
    const textio::states::At read = textio::TakeRefills(p, source, in, refills, at);
    textio::LeaveAsAfterReadLine(source, read, kCR);
  };
  auto takeFlushes = [&] {
    const textio::states::At written = textio::TakeFlushes(p, copy, out, put);
    LeaveLineWritten(p, copy, copyAt, written.cursor, written.remaining);
  };
  // An entry's statements fetch its bytes from the LF before it to its CR, the refills among
  // them, and then write its line, the flushes among them: the last refill's entry is the first
  // whose CR is at or past the last refill's first byte, the last flush's the first whose line
  // reaches the last flush's end.
  const uint32_t refilled = refills == 0 ? 0 : firstRefill + (refills - 1u) * size;
  const uint32_t flushed = put / outSize * outSize;
  // Both counted back from the last entry, 0: none. No entry's line holds a CR or an LF but its
  // line end, so the CRs of the window's data are its entries' line ends, and the LFs of the
  // lines it put their ends.
  const uint32_t refilling =
      refills == 0 ? 0 : CountOf(d + (refilled > 1 ? refilled : 1), d + at + 1, kCR);
  const uint32_t flushing =
      flushed == 0 ? 0
                   : CountOf(room + (flushed > out.put ? flushed - 1 : out.put), room + put, kLF);
  if (flushing <= refilling || refilling == 0) {
    takeRefills();
    takeFlushes();
  } else {
    takeFlushes();
    takeRefills();
  }
  p.From(writes.location[5]);
  BufferRefilled();
  return true;
}

}  // namespace entries
}  // namespace tool
