// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start-up, termination, the heap, the stack check, error reports and the DOS call wrapper.
#include <cstdint>
#include <functional>
#include <string_view>

#include "dos/conventional_memory.h"
#include "dos/machine.h"
#include "dos/registers.h"
#include "rt/program.h"

namespace rt {

// Start-up and termination.
[[noreturn]] void StartUp(Program& p, const dos::EntryState& entry,
                          const std::function<void()>& programEntry);
void InitSystem(Program& p);
[[noreturn]] void Terminate(Program& p);

// The heap.
dos::FarPtr HeapAllocate(Program& p, uint16_t size);
void HeapRelease(Program& p, dos::FarPtr block, uint16_t size);
void CheckStack(Program& p);

// Error reports. RunError returns only for a continuable failure answered with Y.
void RunError(Program& p, char letter, bool continuable, std::string_view message = {});
bool AskContinue(Program& p);
// A letter of the family that no operation of this system raises, kept for its message.
void RaiseMissingRoutine(Program& p);  // M, "Missing routine called", continuable

// DOS calls of the file layer: records LastDosFunction and, on failure, LastDosError.
// Returns true when DOS set carry. Inline: it stands in every 128-byte read and write.
inline bool DosCall(Program& p, dos::Registers& regs) {
  p.LastDosFunction = regs.ax;
  p.machine.Interrupt21(regs);
  if (regs.carry) p.LastDosError = regs.ax;
  return regs.carry;
}

}  // namespace rt
