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

// Called where the conversion loop has just written an entry's line. Converts the entries that
// follow as long as each one, from the line end before it to the line end after it, lies in the
// source's buffer and its line fits in the copy's buffer without filling it: such an entry needs
// no DOS call and meets no error, and the statements would leave both files, the text string
// and the statement stack exactly as this leaves them. Of the entry where it stops it takes the
// number (into n) and the separator when they lie in the buffer, as the READ and the skip of
// the separator would, and returns true: the READLN goes on from the first character of the
// text. Returns false with that entry untouched otherwise (the first of a buffer, an empty line,
// a Ctrl-Z, a malformed number, a number or separator that crosses the end of the buffer).
// Whether TakeEntries and WriteWholeLine do anything; tests turn them off to compare whole runs
// with those of the statements alone.
inline bool WholeEntriesOn = true;

// `here` is the location of the call: the WRITELN's calls lie at fixed lines around it in
// tool/conversion.cpp, in order WriteInteger, WriteChar of the TAB, of the letter and of the
// colon, WriteString, EndStatement. A test holds these offsets to the source.
inline constexpr int kWriteCallsBeforeTakeEntries[6] = {-9, -8, -6, -5, -3, -2};
inline constexpr int kWriteCallsAfterWriteWholeLine[6] = {3, 4, 6, 7, 9, 10};

bool TakeEntries(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar source,
                 textio::FileVar target, uint8_t* text, int32_t& n, rt::CallSite here = {});

// Called where the statements have read an entry (n and the text string). Writes its line as
// the WRITELN would when it fits in the copy's buffer without filling it; returns false
// otherwise, with nothing changed.
bool WriteWholeLine(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar target,
                    const uint8_t* text, int32_t n, rt::CallSite here = {});

}  // namespace tool
