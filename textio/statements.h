// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// READ, READLN, WRITE and WRITELN: a begin operation, an optional SelectFile, items, and
// EndStatement, at most four open at once.
#include <cstdint>

#include "rt/program.h"
#include "textio/text_file.h"

namespace textio {

void BeginRead(rt::Program& p);
void BeginReadLine(rt::Program& p);
void BeginWrite(rt::Program& p);
void BeginWriteLine(rt::Program& p);
void SelectFile(rt::Program& p, FileVar f);
void EndStatement(rt::Program& p);

Block CurrentFile(rt::Program& p);
const uint8_t& PeekCurrent(rt::Program& p);
void AdvanceCurrent(rt::Program& p);

// s and text are length-prefixed strings in the caller's storage.
void ReadString(rt::Program& p, uint8_t* s, uint8_t n);
// Goes on with a ReadString of the current file that has stored s[1] to s[stored] (fewer than
// n) and made the fetch after them.
void ResumeReadString(rt::Program& p, uint8_t* s, uint8_t n, uint8_t stored);
void WriteChar(rt::Program& p, uint8_t c, uint8_t width);
void WriteString(rt::Program& p, const uint8_t* s, uint8_t width);
void WritePadded(rt::Program& p, const uint8_t* text, uint8_t width);

}  // namespace textio
