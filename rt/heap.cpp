// SPDX-License-Identifier: GPL-3.0-or-later
// The heap: segments of memory from DOS, each with a 10-byte header and an offset-ordered list
// of free pieces kept in the memory itself.
//
// HeapSegment header: +0 next heap segment (0 at the end), +2 size in paragraphs, +4 the head
// of the free list as a FreeBlock of size 0 (+4 offset of the first piece, +6 size 0), +8
// unused. FreeBlock: +0 offset of the next piece (0 at the end), +2 size in bytes.
#include "rt/runtime.h"

namespace rt {
namespace {

constexpr uint16_t kNextSegment = 0, kSegmentSize = 2, kFreeHead = 4, kHeaderBytes = 10;
constexpr uint16_t kPieceNext = 0, kPieceSize = 2;
constexpr uint16_t kMinBlock = 4;
constexpr uint16_t kFirstRequest = 256, kLaterRequest = 4096;

struct HeapView {
  dos::ConventionalMemory& m;
  uint16_t segment;
  uint16_t R(uint16_t offset) const { return m.Read16({offset, segment}); }
  void W(uint16_t offset, uint16_t v) { m.Write16({offset, segment}, v); }
};

// First fit in one heap segment: a piece of exactly size, or of at least size + 4, so that
// what stays behind can still hold a FreeBlock. The block is cut from the piece's end.
bool TakeFrom(dos::ConventionalMemory& m, uint16_t segment, uint16_t size, dos::FarPtr& block) {
  HeapView h{m, segment};
  uint16_t prev = kFreeHead;
  for (uint16_t at = h.R(kFreeHead + kPieceNext); at != 0; prev = at, at = h.R(at + kPieceNext)) {
    uint16_t pieceSize = h.R(at + kPieceSize);
    if (pieceSize != size && uint32_t{pieceSize} < uint32_t{size} + kMinBlock) continue;
    uint16_t left = static_cast<uint16_t>(pieceSize - size);
    if (left == 0) {
      h.W(prev + kPieceNext, h.R(at + kPieceNext));
    } else {
      h.W(at + kPieceSize, left);
    }
    block = {static_cast<uint16_t>(at + left), segment};
    return true;
  }
  return false;
}

// Asks DOS for paragraphs with 48h; on error 8 takes the smaller block it offers instead.
bool ObtainFromDos(Program& p, uint16_t paragraphs, uint16_t& segment, uint16_t& obtained) {
  dos::Registers r;
  r.ax = 0x4800;
  r.bx = paragraphs;
  p.machine.Interrupt21(r);
  if (r.carry) {
    if (r.ax != 8 || r.bx == 0 || r.bx >= paragraphs) return false;
    paragraphs = r.bx;
    r = {};
    r.ax = 0x4800;
    r.bx = paragraphs;
    p.machine.Interrupt21(r);
    if (r.carry) return false;
  }
  segment = r.ax;
  obtained = paragraphs;
  return true;
}

uint16_t NewHeapSegment(Program& p, uint16_t size) {
  uint32_t withHeader = uint32_t{size} + 13u;
  if (withHeader > 0xFFFFu) RunError(p, 'H', false);
  uint16_t needed = static_cast<uint16_t>(withHeader / 16u + 2u);
  uint16_t ask = (p.heapAnchor == 0 && needed <= kFirstRequest) ? kFirstRequest : kLaterRequest;
  uint16_t piece = 0, obtained = 0;
  if (!ObtainFromDos(p, ask, piece, obtained) || obtained < needed) RunError(p, 'H', false);

  // The piece's first paragraph records its size; the heap segment follows it.
  p.memory.Write16({0, piece}, obtained);
  uint16_t segment = static_cast<uint16_t>(piece + 1);
  uint16_t paragraphs = static_cast<uint16_t>(obtained - 1u < 4096u ? obtained - 1u : 4096u);
  HeapView h{p.memory, segment};
  h.W(kNextSegment, 0);
  h.W(kSegmentSize, paragraphs);
  h.W(kFreeHead + kPieceNext, kHeaderBytes);
  h.W(kFreeHead + kPieceSize, 0);
  h.W(8, 0);
  h.W(kHeaderBytes + kPieceNext, 0);
  h.W(kHeaderBytes + kPieceSize, static_cast<uint16_t>(paragraphs * 16u - kHeaderBytes));

  if (p.heapAnchor == 0) {
    p.heapAnchor = segment;
  } else {
    uint16_t last = p.heapAnchor;
    while (p.memory.Read16({kNextSegment, last}) != 0) last = p.memory.Read16({kNextSegment, last});
    p.memory.Write16({kNextSegment, last}, segment);
  }
  return segment;
}

}  // namespace

dos::FarPtr HeapAllocate(Program& p, uint16_t size) {
  if (size < kMinBlock) size = kMinBlock;
  dos::FarPtr block;
  for (uint16_t s = p.heapAnchor; s != 0; s = p.memory.Read16({kNextSegment, s})) {
    if (TakeFrom(p.memory, s, size, block)) return block;
  }
  uint16_t segment = NewHeapSegment(p, size);
  // The new segment's one free piece is at least 4 bytes larger than size.
  if (!TakeFrom(p.memory, segment, size, block)) RunError(p, 'H', false);
  return block;
}

void HeapRelease(Program& p, dos::FarPtr block, uint16_t size) {
  if (size < kMinBlock) size = kMinBlock;
  uint16_t s = p.heapAnchor;
  while (s != 0 && s != block.segment) s = p.memory.Read16({kNextSegment, s});
  if (s == 0) RunError(p, 'P', false);

  HeapView h{p.memory, s};
  uint32_t start = block.offset, end = start + size;
  uint32_t segmentEnd = uint32_t{h.R(kSegmentSize)} * 16u;
  if (start < kHeaderBytes || end > segmentEnd) RunError(p, 'P', false);

  // The list head counts as a piece of size 0 at its own place in the header.
  uint16_t prev = kFreeHead;
  uint16_t next = h.R(kFreeHead + kPieceNext);
  while (next != 0 && next < start) {
    prev = next;
    next = h.R(next + kPieceNext);
  }
  uint32_t prevEnd = prev == kFreeHead ? kFreeHead : uint32_t{prev} + h.R(prev + kPieceSize);
  // Running into the following piece, or starting inside the one before (a block released
  // twice after it was merged into its neighbour), is not a block the heap handed out.
  if ((next != 0 && end > next) || (prev != kFreeHead && prevEnd > start)) {
    RunError(p, 'P', false);
  }

  uint16_t at = block.offset;
  uint32_t merged = size;
  uint16_t link = next;
  if (next != 0 && end == next) {
    merged += h.R(next + kPieceSize);
    link = h.R(next + kPieceNext);
  }
  if (prev != kFreeHead && prevEnd == start) {
    h.W(prev + kPieceSize, static_cast<uint16_t>(h.R(prev + kPieceSize) + merged));
    h.W(prev + kPieceNext, link);
    return;
  }
  h.W(at + kPieceNext, link);
  h.W(at + kPieceSize, static_cast<uint16_t>(merged));
  h.W(prev + kPieceNext, at);
}

}  // namespace rt
