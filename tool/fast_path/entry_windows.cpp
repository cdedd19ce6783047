// SPDX-License-Identifier: GPL-3.0-or-later
// Windows of common entries: where the layer says that nothing can tell the source's refills
// and the copy's flushes apart, the entries are converted straight from the host's read-ahead
// into the host's write-behind, their line ends found first, and the refills and flushes they
// stand for are made as one.
#include <cstdint>

#include "textio/buffer_runs.h"
#include "textio/buffer_windows.h"
#include "tool/catconv.h"
#include "tool/fast_path/entries.h"
#include "tool/fast_path/entry_scan.h"
#include "tool/fast_path/whole_lines.h"

namespace tool {
namespace entries {
namespace {

// The line ends of the data, sixty-four bytes at a time, found before the lines are converted.
class LineEnds {
 public:
  LineEnds(const uint8_t* data, uint32_t loadable) : data_(data), words_(loadable / 64) {}

  // The first CR, LF or Ctrl-Z at or after `from`; past the words that may be loaded, `kNone`.
  static constexpr uint32_t kNone = ~0u;
  uint32_t From(uint32_t from) {
    uint32_t word = from / 64;
    if (word >= words_) return kNone;
    uint64_t bits = Word(word) >> (from % 64);
    if (bits != 0) return from + static_cast<uint32_t>(std::countr_zero(bits));
    for (++word; word < words_; ++word) {
      bits = Word(word);
      if (bits != 0) return word * 64 + static_cast<uint32_t>(std::countr_zero(bits));
    }
    return kNone;
  }

 private:
  // Sixteen words at a time, ahead of the lines that need them.
  uint64_t Word(uint32_t word) {
    if (word - first_ >= kBatch) {
      first_ = word;
      const uint32_t end = word + kBatch < words_ ? word + kBatch : words_;
      for (uint32_t w = word; w < end; ++w) hits_[w - word] = textio::LineEndHits64(data_ + 64 * w);
    }
    return hits_[word - first_];
  }
  static constexpr uint32_t kBatch = 16;
  const uint8_t* data_;
  uint32_t words_;
  uint32_t first_ = ~0u - kBatch;
  uint64_t hits_[kBatch];
};

// Entries whose line lies within the last bytes that may be loaded are left to the buffers:
// the scan of an entry's start loads sixteen bytes.
constexpr uint32_t kLoadSlack = 16;

}  // namespace

bool Entries::TakeWindow(const ToolVariables& v, uint8_t letter, RawBlock copy, dos::FarPtr copyAt,
                         const WriteCalls& writes) {
  const textio::DataAhead in = textio::ReadAhead(p, source);
  if (in.calls == 0) return false;
  const textio::RoomBehind out = textio::WriteBehind(p, copy);
  if (out.calls == 0) return false;
  const uint8_t* const d = in.data;
  const uint32_t size = source.BufferSize();
  const uint32_t outSize = copy.BufferSize();
  const uint32_t firstRefill = in.length - in.calls * size;  // where the first refill's bytes go
  const uint32_t inEnd =
      in.length < in.loadable - kLoadSlack ? in.length : in.loadable - kLoadSlack;
  const uint32_t outEnd = out.calls * outSize;
  LineEnds ends(d, in.loadable);
  uint8_t* const room = out.room;
  uint32_t put = out.put;
  uint32_t at = 0;  // the CR of the last line end taken
  // The entries counted, and the last of them whose reading refills and whose line flushes.
  uint32_t entries = 0, lastRefilling = 0, lastFlushing = 0;
  for (;;) {
    // The line end is CR LF, and the line starts with anything but another LF.
    const uint32_t line = at + 2;
    if (line >= inEnd || d[at + 1] != kLF || d[line] == kLF) break;
    const uint32_t end = ends.From(line);
    if (end >= inEnd || d[end] != kCR) break;
    EntryStart e;
    if (!ScanEntryStart(d + line, end - line, e) || !WrittenAsIs(d + line, e)) break;
    const uint32_t textAt = line + e.text;
    const uint32_t length = end - textAt < kEntryTextLength ? end - textAt : kEntryTextLength;
    const uint32_t number = e.digits + e.count - e.numberAt;
    // Only the numbers 0 to 71 can be exempt.
    const bool prefixed = e.negative || e.count > 2 || !IsExempt(v, EntryNumber(d + line, e));
    const uint32_t lineLength = LineLength(number, prefixed, length);
    if (put + lineLength > outEnd) break;
    const LineParts parts{0,
                          prefixed,
                          d + line + e.numberAt,
                          static_cast<uint8_t>(number),
                          d + textAt,
                          static_cast<uint8_t>(length)};
    PutLineAt(room + put, letter, parts, number, lineLength);
    ++entries;
    // Its bytes from the LF to its CR are fetched by its statements, the refills among them;
    // the bytes of its line written by them, the flushes among them.
    if (end >= firstRefill &&
        (at < firstRefill || (end - firstRefill) / size != (at - firstRefill) / size))
      lastRefilling = entries;
    if ((put + lineLength) / outSize != put / outSize) lastFlushing = entries;
    put += lineLength;
    at = end;
  }
  if (entries == 0) return false;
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
  if (lastFlushing >= lastRefilling) {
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
