// Routine frames on the program's stack, and the stack check.
#include "rt/frame.h"

#include <cstring>

#include "rt/runtime.h"

namespace rt {

Frame::Frame(Program& p, uint16_t bytes)
    : p_(p), segment_(p.StackSegment), low_(0), high_(p.StackPointer) {
  if (bytes > p.StackPointer) RunError(p, 'S', false);
  low_ = static_cast<uint16_t>(p.StackPointer - bytes);
  p.StackPointer = low_;
  CheckStack(p);
  std::memset(p.memory.At({low_, segment_}), 0, bytes);
}

Frame::~Frame() {
  p_.StackPointer = high_;
}

void CheckStack(Program& p) {
  if (p.StackPointer < p.StackLimit) RunError(p, 'S', false);
}

}  // namespace rt
