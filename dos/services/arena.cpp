// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/services/arena.h"

#include <algorithm>

namespace dos {

Arena::Block Arena::At(uint16_t mcb) const {
  const FarPtr p{0, mcb};
  return {mcb, memory_.Read8(p), memory_.Read16(p.Plus(1)), memory_.Read16(p.Plus(3))};
}

void Arena::Put(const Block& b) {
  const FarPtr p{0, b.mcb};
  memory_.Write8(p, b.kind);
  memory_.Write16(p.Plus(1), b.owner);
  memory_.Write16(p.Plus(3), b.size);
}

void Arena::Reset(uint16_t firstBlock, uint16_t owner) {
  first_ = static_cast<uint16_t>(firstBlock - 1);
  Put({first_, 'Z', owner, static_cast<uint16_t>(memory_.TopParagraph() - firstBlock)});
}

ErrorOrVoid Arena::Walk() {
  const uint32_t top = memory_.TopParagraph();
  uint32_t mcb = first_;
  while (true) {
    Block b = At(static_cast<uint16_t>(mcb));
    if (b.kind != 'M' && b.kind != 'Z') return DosError::kArenaTrashed;
    const uint32_t end = mcb + 1u + b.size;
    if (end > top || (b.kind == 'Z' && end != top)) return DosError::kArenaTrashed;
    if (b.kind == 'Z') return Unit{};
    Block next = At(static_cast<uint16_t>(end));
    if (b.owner == 0 && next.owner == 0 && (next.kind == 'M' || next.kind == 'Z') &&
        end + 1u + next.size <= top) {
      b.kind = next.kind;
      b.size = static_cast<uint16_t>(b.size + 1u + next.size);
      Put(b);
      continue;  // look at the joined block again
    }
    mcb = end;
  }
}

void Arena::Split(Block b, uint16_t paragraphs) {
  if (b.size <= paragraphs) return;
  const uint16_t rest = static_cast<uint16_t>(b.size - paragraphs - 1);
  Put({static_cast<uint16_t>(b.mcb + 1 + paragraphs), b.kind, 0, rest});
  Put({b.mcb, 'M', b.owner, paragraphs});
}

ErrorOr<uint16_t> Arena::LargestFree() {
  ErrorOrVoid ok = Walk();
  if (ok.IsError()) return ok.Error();
  uint16_t largest = 0;
  for (uint32_t mcb = first_;;) {
    const Block b = At(static_cast<uint16_t>(mcb));
    if (b.owner == 0) largest = std::max(largest, b.size);
    if (b.kind == 'Z') return largest;
    mcb += 1u + b.size;
  }
}

ErrorOr<uint16_t> Arena::Allocate(uint16_t paragraphs, uint16_t owner, uint16_t* largest) {
  ErrorOrVoid ok = Walk();
  if (ok.IsError()) return ok.Error();
  uint16_t best = 0;
  for (uint32_t mcb = first_;;) {
    Block b = At(static_cast<uint16_t>(mcb));
    if (b.owner == 0) {
      if (b.size >= paragraphs) {
        Split(b, paragraphs);  // the rest, even of 0 paragraphs, stays a free block
        b = At(b.mcb);
        b.owner = owner;
        Put(b);
        return static_cast<uint16_t>(b.mcb + 1);
      }
      best = std::max(best, b.size);
    }
    if (b.kind == 'Z') break;
    mcb += 1u + b.size;
  }
  *largest = best;
  return DosError::kInsufficientMemory;
}

ErrorOr<uint16_t> Arena::LargestFor(uint16_t segment) {
  ErrorOrVoid ok = Walk();
  if (ok.IsError()) return ok.Error();
  for (uint32_t mcb = first_;;) {
    const Block b = At(static_cast<uint16_t>(mcb));
    if (mcb + 1 == segment && b.owner != 0) {
      if (b.kind == 'Z') return b.size;
      const Block next = At(static_cast<uint16_t>(mcb + 1u + b.size));
      return next.owner == 0 ? static_cast<uint16_t>(b.size + 1u + next.size) : b.size;
    }
    if (b.kind == 'Z') return DosError::kInvalidBlock;
    mcb += 1u + b.size;
  }
}

ErrorOrVoid Arena::Resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest) {
  ErrorOr<uint16_t> most = LargestFor(segment);  // walks and joins free neighbours first
  if (most.IsError()) return most.Error();
  if (paragraphs > most.Value()) {
    *largest = most.Value();
    return DosError::kInsufficientMemory;
  }
  Block b = At(static_cast<uint16_t>(segment - 1));
  if (paragraphs > b.size) {
    // Take the free block that follows whole, then give back what is not wanted.
    const Block next = At(static_cast<uint16_t>(b.mcb + 1u + b.size));
    b.kind = next.kind;
    b.size = static_cast<uint16_t>(b.size + 1u + next.size);
    Put(b);
  }
  Split(b, paragraphs);
  return Unit{};
}

}  // namespace dos
