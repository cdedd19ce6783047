// SPDX-License-Identifier: GPL-3.0-or-later
#include "textio/buffer_windows.h"

#include <cstring>

namespace textio {
namespace {

constexpr uint16_t kRead = 0x3F00, kWrite = 0x4000;

// The buffer's offset and size, where it lies within its segment.
bool BufferFits(RawBlock f) {
  return uint32_t{f.BufferOffset()} + f.BufferSize() <= 0x10000u && f.BufferSize() != 0;
}

}  // namespace

DataAhead ReadAhead(rt::Program& p, RawBlock f) {
  const uint16_t size = f.BufferSize();
  const uint32_t cursor = f.Cursor(), remaining = f.Remaining();
  if (!BufferFits(f) || cursor + remaining > uint32_t{f.BufferOffset()} + size) return {};
  const dos::Machine::ReadRun run = p.machine.ReadsAhead(kRead, f.Get16(field::kHandle), size);
  if (run.calls == 0 || run.behind < remaining) return {};
  // The buffer's bytes from the cursor on are the last read's, which the read-ahead holds
  // before the bytes still to be read: then the data is in one piece there.
  const uint8_t* const data = run.bytes - remaining;
  if (std::memcmp(data, p.memory.At({static_cast<uint16_t>(cursor), f.BufferSegment()}),
                  remaining) != 0) {
    return {};
  }
  return {data, remaining + run.calls * size, run.calls, remaining + run.readable};
}

states::At TakeRefills(rt::Program& p, RawBlock f, const DataAhead& ahead, uint32_t calls,
                       uint32_t at) {
  if (calls == 0) return states::MovedOn(f, at);
  const uint16_t size = f.BufferSize();
  p.LastDosFunction = kRead;
  const dos::FarPtr buffer{f.BufferOffset(), f.BufferSegment()};
  p.machine.TakeReads(kRead, f.Get16(field::kHandle), size, calls, buffer);
  const uint32_t last = ahead.length - ahead.calls * size + (calls - 1u) * size;
  return {buffer.offset + (at - last), size - (at - last)};
}

RoomBehind WriteBehind(rt::Program& p, RawBlock f) {
  const uint16_t size = f.BufferSize();
  const uint32_t put = size - uint32_t{f.Remaining()};
  if (!BufferFits(f) || f.Remaining() > size || f.Cursor() != f.BufferOffset() + put) return {};
  const dos::Machine::WriteRun run = p.machine.WritesBehind(kWrite, f.Get16(field::kHandle), size);
  if (run.calls == 0) return {};
  std::memcpy(run.room, p.memory.At({f.BufferOffset(), f.BufferSegment()}), put);
  return {run.room, put, run.calls, run.bytes};
}

states::At TakeFlushes(rt::Program& p, RawBlock f, const RoomBehind& behind, uint32_t put) {
  const uint16_t size = f.BufferSize();
  const uint32_t calls = put / size, left = put % size;
  uint8_t* const buffer = p.memory.At({f.BufferOffset(), f.BufferSegment()});
  if (calls == 0) {
    std::memcpy(buffer + behind.put, behind.room + behind.put, put - behind.put);
  } else {
    // What the last flush took stays in the buffer past the bytes put after it.
    std::memcpy(buffer, behind.room + (calls - 1u) * size, size);
    std::memcpy(buffer, behind.room + calls * size, left);
    p.LastDosFunction = kWrite;
    p.machine.TakeWrites(kWrite, f.Get16(field::kHandle), size, calls);
  }
  return {uint32_t{f.BufferOffset()} + left, size - left};
}

}  // namespace textio
