// SPDX-License-Identifier: GPL-3.0-or-later
// The line scan of a buffer reads ahead of the room it is given, 64 bytes at a time: whatever
// lies past the room, and wherever the room ends, it counts only the bytes within the room.
#include "textio/buffer_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dos/conventional_memory.h"

namespace {

// The first CR, LF or Ctrl-Z in the room, or the room.
uint16_t Expected(const uint8_t* from, uint16_t room) {
  uint16_t n = 0;
  while (n < room && textio::IsOrdinary(from[n])) ++n;
  return n;
}

TEST(OrdinaryPrefix, CountsOnlyTheRoomWhateverLiesPastIt) {
  dos::ConventionalMemory memory(640);
  // The scan may read past its data but never past conventional memory: the last segment's
  // last bytes are scanned too.
  uint8_t* const last = memory.At({0xFFF0, 0xFFFF});
  uint8_t* const middle = memory.At({0x0100, 0x2000});
  const uint8_t kStops[] = {0x0D, 0x0A, 0x1A};
  for (uint8_t* base : {middle, last}) {
    for (uint16_t room : {0, 1, 15, 16, 63, 64, 65, 127, 128, 200}) {
      if (base == last && room > 16) continue;
      for (int stop = -1; stop <= static_cast<int>(room) + 70; stop += 7) {
        // Ordinary bytes, one stop byte at `stop` (none when -1), and stops past the room.
        for (uint16_t i = 0; i < room; ++i) base[i] = static_cast<uint8_t>('A' + i % 26);
        for (uint16_t i = room; i < room + 64 && base + i < last + 16; ++i) base[i] = 0x0A;
        if (stop >= 0 && base + stop < last + 16) base[stop] = kStops[stop % 3];
        EXPECT_EQ(textio::OrdinaryPrefix(base, room), Expected(base, room))
            << "room " << room << ", stop at " << stop;
      }
    }
  }
}

// A buffer's line ends found once per fill: from any byte of the data, the first line end at or
// after it is the one the byte-by-byte scan finds, or the data's end, whatever lies past it.
TEST(LineEndsOf, FindsFromEveryByteWhatTheScanFinds) {
  dos::ConventionalMemory memory(640);
  uint8_t* const base = memory.At({0x0100, 0x2000});
  const uint8_t kStops[] = {0x0D, 0x0A, 0x1A};
  for (uint32_t count = 1; count <= textio::kLineEndMaskBytes; ++count) {
    for (uint32_t gap : {1u, 5u, 17u, 70u, 200u}) {
      // Ordinary bytes with a stop every `gap` bytes, and stops all the way past the data.
      for (uint32_t i = 0; i < count; ++i) {
        base[i] = i % gap == gap - 1 ? kStops[i % 3] : static_cast<uint8_t>('A' + i % 26);
      }
      for (uint32_t i = count; i < 2 * textio::kLineEndMaskBytes; ++i) base[i] = 0x0A;
      const textio::LineEndMask ends = textio::LineEndsOf(base, count);
      for (uint32_t from = 0; from < count; ++from) {
        EXPECT_EQ(textio::FirstLineEnd(ends, from),
                  from + Expected(base + from, static_cast<uint16_t>(count - from)))
            << "count " << count << ", gap " << gap << ", from " << from;
      }
    }
  }
}

}  // namespace
