#pragma once
// The catalogue tool: its program-wide variables and its routines.
#include <cstdint>

#include "dos/machine.h"
#include "rt/program.h"
#include "rt/pstring.h"
#include "textio/text_file.h"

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

// Called where the conversion loop has just written an entry's line. Takes the entries that
// follow as long as each one, from the line end before it to the line end after it, lies in the
// source's buffer: such an entry needs no DOS call to be read and meets no error, and the READ
// and READLN statements would leave the source, the text string and the statement stack
// exactly as this leaves them. An entry's line that also fits in the copy's buffer without
// filling it is written here too, as the WRITELN would write it. Returns true when an entry
// has been read (into text and n) whose line the statements must write; false when the next
// entry is left to the statements untouched (the first of a buffer, an empty line, a Ctrl-Z, a
// malformed number, text that crosses a line end).
bool ReadWholeEntries(rt::Program& p, const ToolVariables& v, uint8_t letter,
                      textio::FileVar source, textio::FileVar target, uint8_t* text, int32_t& n);

}  // namespace tool
