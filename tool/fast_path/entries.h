// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entries that TakeEntries takes from the source's buffer: what it finds of the next one,
// and the readings that it makes as the statements make them. Internal to the fast path.
#include <cstdint>

#include "rt/program.h"
#include "textio/buffer_runs.h"
#include "textio/files.h"
#include "textio/statement_states.h"
#include "tool/catalogue_format.h"
#include "tool/catconv.h"
#include "tool/fast_path/entry_scan.h"
#include "tool/fast_path/whole_lines.h"

namespace tool {
namespace entries {

using textio::RawBlock;

inline constexpr uint8_t kCR = textio::kLineEndCR, kLF = textio::kLineEndLF;
using textio::kCtrlZ;

// How much of the next entry lies in the source's buffer.
enum class Found {
  kNothing,       // nothing that can be taken: the statements read on
  kRefill,        // only the line end before it: the next fetch refills the buffer
  kDigitsCut,     // its number, cut by the end of the buffer, which the READ reads on from
  kSeparatorCut,  // its number, and the separator cut by the end of the buffer
  kNumber,        // its number and separator, up to the first character of its text
  kTextCrosses,   // all but the end of its text, which the READLN reads on from the refill
  kWholeEntry,    // all of it, up to its line end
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
    if (!numberMade) n = numberKept ? KeptNumber() : EntryNumber(Data() + lineAt, entry);
    numberMade = true;
    return n;
  }
  // The number made from the digits kept across a refill.
  int32_t KeptNumber() const {
    EntryStart kept = entry;
    kept.digits -= kept.numberAt;
    return EntryNumber(keptNumber, kept);
  }
  // Only the numbers 0 to 71 can be exempt: a number written with a sign or three digits or
  // more, and no leading zero, is prefixed without a look at the set.
  bool Prefixed(const ToolVariables& v) {
    if (scanned && numberLength != 0 && (entry.negative || entry.count > 2)) return true;
    return !IsExempt(v, Number());
  }
  // The number as written, kept from a buffer that is refilled before its line is made.
  uint8_t keptNumber[16] = {};
  // A cut text put together from both buffers, with room for sixteen-byte moves past it.
  uint8_t assembled[2 * kEntryTextLength] = {};
  uint8_t assembledLength = 0;
  bool numberKept = false;
  // The source buffer's CRs, LFs and Ctrl-Zs, bit i for the byte at lineEndsFrom + i, known
  // for the data that ends at lineEndsTo until the buffer is filled again.
  textio::LineEndMask lineEnds = 0;
  uint16_t lineEndsFrom = 0;
  uint32_t lineEndsTo = 0;
  bool lineEndsKnown = false;
  void BufferRefilled() { lineEndsKnown = false; }
  // Where the buffer's segment starts: the data at Cursor is there.
  const uint8_t* segment = nullptr;

  const uint8_t* Data() const { return segment + source.Cursor(); }
  // The entry just scanned into `entry`, its line at k: its text starts after the separator,
  // and its number is kept as written where it stands so (asIs), made later otherwise.
  void Scanned(uint32_t k, bool asIs) {
    lineAt = k;
    numberMade = false;
    numberKept = false;
    scanned = true;
    start = k + entry.text;
    numberText = asIs ? k + entry.numberAt : 0;
    numberLength = asIs ? static_cast<uint8_t>(entry.digits + entry.count - entry.numberAt) : 0;
  }
  bool TakeCommonEntries(const ToolVariables& v, uint8_t letter, RawBlock copy, dos::FarPtr copyAt,
                         const WriteCalls& writes, const ReadCalls& reads, uint8_t* text);
  bool TakeWindow(const ToolVariables& v, uint8_t letter, RawBlock copy, dos::FarPtr copyAt,
                  const WriteCalls& writes);
  bool PutCrossingEntry(const ToolVariables& v, uint8_t letter, RawBlock copy, dos::FarPtr copyAt,
                        const WriteCalls& writes, const ReadCalls& reads, uint8_t* text);
  [[gnu::always_inline]] inline Found Find();
  Found FindCut(uint32_t k, uint32_t remaining);
  Found FindText(uint32_t from);
  Found TextEndingAt(uint32_t from, uint32_t lineEnd);
  Read ReadNumber(textio::FileVar f, const ReadCalls& reads);
  Read ReadCutNumber(textio::FileVar f, const ReadCalls& reads, Found cut);
  Read SkipSeparator(textio::FileVar f, const ReadCalls& reads);
  void TakeNumber();
  void TakeWholeEntry();
  bool ReadCrossingText(uint8_t* text, const ReadCalls& reads);
};

}  // namespace entries
}  // namespace tool
