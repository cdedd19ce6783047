#pragma once
// The catalogue tool: its program-wide variables and its routines.
#include <cstdint>

#include "dos/machine.h"
#include "rt/program.h"
#include "rt/pstring.h"

namespace tool {

struct ToolVariables {
  rt::PString<80> CommandTail;
  uint8_t DriveLetter = ' ';
  int32_t scanPosition = 1;
  uint8_t ExemptSet[9] = {};  // bit n of byte n / 8: number n, 0 to 71
};

// A whole run of the program on the machine, from start-up to its exit; returns the host
// exit status.
int RunProgram(dos::Machine& machine);

// The program's entry: InitSystem, then the main routine.
void ProgramEntry(rt::Program& p, ToolVariables& v);
void ScanCommandTail(rt::Program& p, ToolVariables& v);
void LoadExemptions(rt::Program& p, ToolVariables& v);
void ConvertCatalogues(rt::Program& p, ToolVariables& v, uint8_t letter);

bool IsExempt(const ToolVariables& v, int32_t n);

}  // namespace tool
