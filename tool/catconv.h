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

// The exemption set holds the numbers 0 to 71.
inline constexpr int32_t kExemptSetSize = 72;

inline bool IsExempt(const ToolVariables& v, int32_t n) {
  return n >= 0 && n < kExemptSetSize && (v.ExemptSet[n / 8] & (1u << (n % 8))) != 0;
}

// Whether TakeEntries and WriteWholeLine do anything; tests turn them off to compare whole runs
// with those of the statements alone.
inline bool WholeEntriesOn = true;

// How far TakeEntries has brought the entry where it stopped.
enum class Taken : uint8_t {
  kNothing,  // not at all: the loop goes on from its test for the end of the catalogue
  kNumber,   // its number (in n) and separator: the READLN goes on from the text's first character
  kEntry,    // it is read (n and the text string): its line is still to be written
};

// Called where the conversion loop has just written an entry's line. Converts the entries that
// follow straight from the source's buffer into the copy's, making the DOS calls that the
// statements would make at the points where they would make them: the buffers' refills and
// flushes, from the state and with the report location that the statements would have there.
// An entry that the statements would report (a malformed number, a number too long) is read by
// the loop's own reading routines, called from here with the loop's report locations. Where the
// loop must go on by itself (an empty line, a Ctrl-Z, a text longer than the string, the end of
// the file, a line that the copy's buffer cannot take), it is left at the point reached, with
// both files and the statement stack exactly as the statements would leave them there. The text
// string holds the text only where the result says the entry is read.
//
// `here` is the location of the call: the loop's calls lie at fixed lines around it in
// tool/conversion.cpp. A test holds these offsets to the source.
// The WRITELN's: WriteInteger, WriteChar of the TAB, of the letter and of the colon,
// WriteString, EndStatement.
inline constexpr int kWriteCallsBeforeTakeEntries[6] = {-9, -8, -6, -5, -3, -2};
inline constexpr int kWriteCallsAfterWriteWholeLine[6] = {3, 4, 6, 7, 9, 10};
// The loop's AtEnd, the READ's ReadInteger and EndStatement, the separator's Peek and Advance,
// the READLN's ReadString and EndStatement.
inline constexpr int kReadCallsBeforeTakeEntries[7] = {-29, -26, -25, -21, -20, -15, -14};

Taken TakeEntries(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar source,
                  textio::FileVar target, uint8_t* text, int32_t& n, rt::CallSite here = {});

// Called where the statements have read an entry (n and the text string). Writes its line as
// the WRITELN would, flushing the copy's buffer at the byte that fills it; returns false with
// nothing changed where it cannot.
bool WriteWholeLine(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar target,
                    const uint8_t* text, int32_t n, rt::CallSite here = {});

}  // namespace tool
