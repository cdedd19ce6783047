// SPDX-License-Identifier: GPL-3.0-or-later
// A catalogue name, and the separators after it, taken from the list file's buffer in one pass,
// byte for byte as NextCatalogueName's statements take them one record at a time.
#include "textio/files.h"
#include "textio/statement_states.h"
#include "tool/catalogue_format.h"
#include "tool/fast_path/fast_path.h"

namespace tool {

namespace {

// The records after the current one that the list's buffer holds, as far as the first that
// `taken` refuses, short of an offset that wraps within the segment: none of their fetches
// refills. Copied to out unless it is null.
template <typename Taken>
uint16_t TakeListed(rt::Program& p, textio::FileVar list, Taken taken, uint8_t* out, uint16_t max) {
  if (!ListedNamesOn) return 0;
  dos::FarPtr at;
  const textio::RawBlock f = textio::AdvancedRecordWise(p, list, at);
  if (f.IsNull()) return 0;
  const uint16_t cursor = f.Cursor(), remaining = f.Remaining();
  uint32_t room = remaining > 1 ? remaining - 1u : 0;
  if (room > 0xFFFFu - cursor) room = 0xFFFFu - cursor;
  if (room > max) room = max;
  const uint8_t* from = p.memory.At({cursor, f.BufferSegment()}) + 1;
  uint16_t n = 0;
  while (n < room && taken(from[n])) {
    if (out != nullptr) out[n] = from[n];
    ++n;
  }
  textio::LeaveAsAfterAdvances(f, n);
  return n;
}

}  // namespace

uint16_t TakeListedName(rt::Program& p, textio::FileVar list, uint8_t* out, uint16_t max) {
  return TakeListed(
      p, list, [](uint8_t c) { return c > kLastSeparator; }, out, max);
}

void TakeListedSeparators(rt::Program& p, textio::FileVar list) {
  TakeListed(
      p, list, [](uint8_t c) { return c <= kLastSeparator; }, nullptr, 0xFFFF);
}

}  // namespace tool
