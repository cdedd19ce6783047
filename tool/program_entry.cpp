// The program's entry and a whole run of it on a machine.
#include "rt/data_segment.h"
#include "rt/runtime.h"
#include "tool/catconv.h"

namespace tool {

int RunProgram(dos::Machine& machine) {
  rt::Program p(machine, textio::kFileLayer);
  ToolVariables v;
  return machine.Run(rt::data::kImage, [&](const dos::EntryState& entry) {
    rt::StartUp(p, entry, [&] { ProgramEntry(p, v); });
  });
}

void ProgramEntry(rt::Program& p, ToolVariables& v) {
  rt::InitSystem(p.At());
  ScanCommandTail(p, v);
}

}  // namespace tool

// At the end rather than the top: the lines of this file are the addresses its reports give.
// SPDX-License-Identifier: GPL-3.0-or-later
