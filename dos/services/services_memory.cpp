// SPDX-License-Identifier: GPL-3.0-or-later
// Functions 48h and 4Ah: memory blocks.
#include "dos/services/machine_state.h"

namespace dos {

ErrorOr<uint16_t> DoAllocate(MachineState& s, Registers& r) {
  uint16_t largest = 0;
  ErrorOr<uint16_t> segment = s.arena.Allocate(r.bx, s.programPrefix, &largest);
  if (segment.IsError() && segment.Error() == DosError::kInsufficientMemory) r.bx = largest;
  return segment;
}

ErrorOr<uint16_t> DoResize(MachineState& s, Registers& r) {
  uint16_t largest = 0;
  ErrorOrVoid resized = s.arena.Resize(r.es, r.bx, &largest);
  if (resized.IsError()) {
    if (resized.Error() == DosError::kInsufficientMemory) r.bx = largest;
    return resized.Error();
  }
  return r.ax;
}

}  // namespace dos
