// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue tool: its program-wide variables and its routines.
#include <cstdint>

#include "dos/machine.h"
#include "rt/program.h"
#include "rt/pstring.h"
#include "textio/files.h"
#include "textio/text_file.h"
#include "tool/catalogue_format.h"
#include "tool/fast_path/fast_path.h"

namespace tool {

// The program's variables, named as the program names them; the scan position has no name
// there and is named as the run-time's own bookkeeping is (rt/program.h).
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

// The exemption set holds the numbers 0 to 71.
inline constexpr int32_t kExemptSetSize = 72;

inline bool IsExempt(const ToolVariables& v, int32_t n) {
  return n >= 0 && n < kExemptSetSize && (v.ExemptSet[n / 8] & (1u << (n % 8))) != 0;
}

}  // namespace tool
