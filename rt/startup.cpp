// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of a run: start-up, the system's initialisation, and termination.
#include <cstdlib>
#include <cstring>

#include "rt/data_segment.h"
#include "rt/runtime.h"

namespace rt {
namespace {

constexpr std::string_view kDos1Message = "DOS 2.0 or later required$";

// DOS starts an executable with SS:SP in a segment of its own; the stack is re-expressed
// relative to the data segment, so that one segment covers the data and the stack.
void MoveStack(Program& p, const dos::EntryState& entry) {
  p.stackSegment = entry.ss;
  p.stackPointer = entry.sp;
  uint32_t top = (uint32_t{entry.ss} - p.dataSegment) * 16u + entry.sp;
  if (entry.ss < p.dataSegment || top > 0xFFFFu) {
    p.stackMoveFailed = true;
    return;
  }
  uint16_t bottom = static_cast<uint16_t>((entry.ss - p.dataSegment) * 16u);
  p.stackSegment = p.dataSegment;
  p.stackPointer = static_cast<uint16_t>(top);
  p.StackLimit = static_cast<uint16_t>(bottom + 256u);
  p.ProgramEnd = static_cast<uint16_t>(p.dataSegment + (top + 15u) / 16u);
}

}  // namespace

void StartUp(Program& p, const dos::EntryState& entry, const std::function<void()>& programEntry) {
  p.dataSegment = entry.loadSegment;
  p.ProgramPrefix = entry.programPrefix;
  p.stackMoveFailed = false;
  MoveStack(p, entry);
  programEntry();
  Terminate(p);
}

void InitSystem(Program& p) {
  p.FileList = {};
  ++p.fileListChanges;
  if (p.stackMoveFailed) RunError(p, 'I', false);

  dos::Registers r;
  r.ax = 0x3000;
  p.machine.Interrupt21(r);
  p.DosMajor = r.al();
  p.DosMinor = r.ah();
  if (p.DosMajor < 2) {
    // DOS 1 knows neither handles nor 4Ch: the message goes out through 09h and the program
    // ends through the instruction at offset 0 of its prefix.
    std::memcpy(p.memory.At(p.Data(data::kDos1Message)), kDos1Message.data(), kDos1Message.size());
    dos::Registers w;
    w.ax = 0x0900;
    w.ds = p.dataSegment;
    w.dx = data::kDos1Message;
    p.machine.Interrupt21(w);
    p.machine.FarJump({0, p.ProgramPrefix});
  }

  p.ExitCode = 0;
  p.files.setUpStandardFiles(p);

  // Everything above the stack goes back to DOS, which hands it out again for the heap.
  dos::Registers m;
  m.ax = 0x4A00;
  m.es = p.ProgramPrefix;
  m.bx = static_cast<uint16_t>(p.ProgramEnd - p.ProgramPrefix);
  p.machine.Interrupt21(m);
  if (m.carry) RunError(p, 'I', false);

  p.heapAnchor = 0;
}

void Terminate(Program& p) {
  p.files.closeAllFiles(p);
  dos::Registers r;
  r.ax = static_cast<uint16_t>(0x4C00 | p.ExitCode);
  p.machine.Interrupt21(r);
  // Function 4Ch does not return; a layer that let it would leave nothing sound to run.
  std::abort();
}

}  // namespace rt
