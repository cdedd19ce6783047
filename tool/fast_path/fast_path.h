// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The conversion's fast path: the entries that follow a written line are converted straight
// from the source's buffer into the copy's, instead of one statement call after another.
//
// Its contract: byte for byte and call for call, it does what the conversion loop's statements
// (tool/conversion.cpp) would do. Every DOS call it makes (a refill of the source's 128-byte
// buffer, a flush of the copy's) is made where the statements would make it, from the state
// that they would leave there: the blocks' fields, the statement stack and the report
// location of the loop's calling line (tool/fast_path/loop_calls.h). It changes that state
// only through the operations that stand beside the statements: the states they leave a file
// in (textio/statement_states.h), the statement stack and the calling line (rt::Program's
// OpenStatement, CloseStatement, LeaveClosedStatement, From); it reads the buffers through
// textio/buffer_runs.h. Where anything unusual comes, it calls the statements' own routines
// (ReadInteger, Peek, Advance, EndStatement), goes on with one that it began from the buffer
// (FetchRefilled, ResumeReadString, ResumeReadInteger), or hands back to the loop.
//
// tests/tool/conversion_buffers_test.cpp holds it to that: whole runs with the path on and off
// (WholeEntriesOn), random catalogues and every kind of entry ending around a buffer's end,
// failing every read and write in turn and filling the disc, give the same reports, copies
// and DOS traces.
#include <cstdint>

#include "rt/program.h"
#include "textio/text_file.h"

namespace tool {

struct ToolVariables;

// Whether TakeEntries and WriteWholeLine do anything; tests turn them off to compare whole runs
// with those of the statements alone.
inline bool WholeEntriesOn = true;
// Whether TakeListedName does anything, likewise.
inline bool ListedNamesOn = true;

// How far TakeEntries has brought the entry where it stopped.
enum class Taken : uint8_t {
  kNothing,  // not at all: the loop goes on from its test for the end of the catalogue
  kNumber,   // its number (in n) and separator: the READLN goes on from the text's first character
  kEntry,    // it is read (n and the text string): its line is still to be written
};

// Called where the conversion loop has just written an entry's line. Converts the entries that
// follow, making the DOS calls that the statements would make at the points where they would
// make them. An entry that the statements would report (a malformed number, a number too
// long) is read by the loop's own reading routines, called from here with the loop's report
// locations. Where the loop must go on by itself (an empty line, a Ctrl-Z, a text longer than
// the string, the end of the file, a line that the copy's buffer cannot take), it is left at
// the point reached, with both files and the statement stack exactly as the statements would
// leave them there. The text string holds the text only where the result says the entry is
// read.
Taken TakeEntries(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar source,
                  textio::FileVar target, uint8_t* text, int32_t& n);

// Called where the statements have read an entry (n and the text string). Writes its line as
// the WRITELN would, flushing the copy's buffer at the byte that fills it; returns false with
// nothing changed where it cannot.
bool WriteWholeLine(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar target,
                    const uint8_t* text, int32_t n);

// Called where NextCatalogueName has just taken a byte of the list file. Takes the bytes of the
// name that follow it in the list's buffer, as far as the first separator or the buffer's end
// (where the loop's own fetch refills), each as the loop's statements would take it, and
// copies them to out, at most max: the list's block is left as after the advance past the
// last of them. Returns how many; 0 where the block is not the list's record file as the
// statements leave it.
uint16_t TakeListedName(rt::Program& p, textio::FileVar list, uint8_t* out, uint16_t max);
// The same for the separators after a name, where NextCatalogueName has just advanced past one.
void TakeListedSeparators(rt::Program& p, textio::FileVar list);

}  // namespace tool
