// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DOS's memory blocks, kept as DOS keeps them: one paragraph of bookkeeping in front of each
// block, in conventional memory itself. Byte 0 is 'M' (another block follows) or 'Z' (the
// last block), bytes 1-2 the owner (a program segment prefix; 0 = free), bytes 3-4 the size
// in paragraphs. The chain ends exactly at the top of conventional memory.
#include <cstdint>

#include "dos/conventional_memory.h"
#include "dos/error_or.h"

namespace dos {

class Arena {
 public:
  explicit Arena(ConventionalMemory& memory) : memory_(memory) {}

  // One block from `firstBlock` to the top of memory, owned by `owner`.
  void Reset(uint16_t firstBlock, uint16_t owner);

  // The segment of a new block of `paragraphs` (the first that fits). On error 8, `largest`
  // is the largest free block.
  ErrorOr<uint16_t> Allocate(uint16_t paragraphs, uint16_t owner, uint16_t* largest);
  // Shrinks or grows the block at `segment`. On error 8, `largest` is the most it can have.
  ErrorOrVoid Resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest);

  ErrorOr<uint16_t> LargestFree();
  ErrorOr<uint16_t> LargestFor(uint16_t segment);

 private:
  struct Block {
    uint16_t mcb;
    uint8_t kind;
    uint16_t owner;
    uint16_t size;
  };
  Block At(uint16_t mcb) const;
  void Put(const Block& b);
  // Checks the whole chain and joins neighbouring free blocks; error 7 when it is broken.
  ErrorOrVoid Walk();
  // Cuts block `b` to `paragraphs`, the rest becoming a free block after it.
  void Split(Block b, uint16_t paragraphs);

  ConventionalMemory& memory_;
  uint16_t first_ = 0;  // segment of the first bookkeeping paragraph
};

}  // namespace dos
