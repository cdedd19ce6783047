// SPDX-License-Identifier: GPL-3.0-or-later
// Routine frames on the program's stack, and the stack check.
#include "rt/frame.h"

#include <cstring>

#include "rt/runtime.h"

namespace rt {

Frame::Frame(Program& p, uint16_t bytes)
    : p_(p), segment_(p.stackSegment), low_(0), high_(p.stackPointer) {
  if (bytes > p.stackPointer) RunError(p, 'S', false);
  low_ = static_cast<uint16_t>(p.stackPointer - bytes);
  p.stackPointer = low_;
  CheckStack(p);
  std::memset(p.memory.At({low_, segment_}), 0, bytes);
}

Frame::~Frame() {
  p_.stackPointer = high_;
}

void CheckStack(Program& p) {
  if (p.stackPointer < p.StackLimit) RunError(p, 'S', false);
}

}  // namespace rt
