// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A routine's stack frame on the program's stack in conventional memory. Its locals that need
// an address (file variables, which a TextFile names as its Owner) live there, so that
// CloseScopeFiles can tell the blocks of the returning routine by address alone.
#include <cstdint>

#include "dos/conventional_memory.h"
#include "rt/program.h"

namespace rt {

class Frame {
 public:
  // Reserves bytes of locals below the current stack position, zeroed, and checks the stack.
  Frame(Program& p, uint16_t bytes);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  dos::FarPtr Local(uint16_t offset) const {
    return {static_cast<uint16_t>(low_ + offset), segment_};
  }
  bool Contains(dos::FarPtr p) const {
    return p.segment == segment_ && p.offset >= low_ && p.offset < high_;
  }

 private:
  Program& p_;
  uint16_t segment_;
  uint16_t low_;
  uint16_t high_;
};

}  // namespace rt
