// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file layer: opening, lazy reading with a one-character look-ahead, buffered writing and
// closing of text files and record files.
#include <cstdint>

#include "rt/frame.h"
#include "rt/program.h"
#include "textio/text_file.h"

namespace textio {

struct Attached {
  Block block;
  bool created;
};

// Opening and closing.
Attached AttachBlock(rt::Program& p, FileVar f, uint16_t recordSize);
void ResetFile(rt::Program& p, FileVar f, uint16_t recordSize);
void RewriteFile(rt::Program& p, FileVar f, uint16_t recordSize);
void CloseFile(rt::Program& p, Block b);
void ReleaseFile(rt::Program& p, Block b);
void CloseScopeFiles(rt::Program& p, const rt::Frame& frame);

// Looking at a file. Peek refers to the look-ahead: LookAhead of a text file, the record at
// Cursor of a record file. Callers only read through it.
bool AtEnd(rt::Program& p, FileVar f);
const uint8_t& Peek(rt::Program& p, FileVar f);
void Advance(rt::Program& p, FileVar f);

// The block a variable refers to when it counts (in FileList, owned by that very variable).
// Returns false when the variable has no block.
bool BlockOf(rt::Program& p, FileVar f, dos::FarPtr& block);

// Internal operations, shared with the statements and the run frame.
void FetchNext(rt::Program& p, Block b);
// Goes on with the fetch of a text file that has just refilled the buffer, as FetchNext does
// after the refill: Cursor and Remaining tell the data read, the state is the one the fetch
// began with, less FetchPending.
void FetchRefilled(rt::Program& p, Block b);
void GetByte(rt::Program& p, Block b);
void GetRecord(rt::Program& p, Block b);
void PutByte(rt::Program& p, Block b);
void Put(rt::Program& p, Block b, uint8_t byte);  // LookAhead = byte, then PutOp
// Put of each of count bytes in turn, the buffer filled with one copy up to its room.
void PutRun(rt::Program& p, Block b, const uint8_t* bytes, unsigned count);
uint16_t FillBuffer(rt::Program& p, Block b);
void FlushBuffer(rt::Program& p, Block b);
void OpenByName(rt::Program& p, Block b);
void CloseHandle(rt::Program& p, Block b);
void TestDevice(rt::Program& p, Block b);

// The bound name on the heap: StoreName frees any earlier name, then keeps length bytes and a
// NUL (NameLength = length + 1, at least 4 bytes taken from the heap); FreeName gives it back.
void StoreName(rt::Program& p, Block b, const uint8_t* bytes, uint16_t length);
void FreeName(rt::Program& p, Block b);

// A new block at `at`: zeroed, tagged, and put at the front of FileList.
Block LinkNewBlock(rt::Program& p, dos::FarPtr at);

// The layer's part in the start and the end of a run (rt::FileLayer). Start-up's: the static
// standard files, put at the front of FileList in this order, each tested for a device, and
// the continue question left out unless both are devices. Termination's: every file of
// FileList closed.
void SetUpStandardFiles(rt::Program& p);
void CloseAllFiles(rt::Program& p);
inline constexpr rt::FileLayer kFileLayer{SetUpStandardFiles, CloseAllFiles};

// The checks shared by Peek/Advance and their statement forms (no Tag test).
const uint8_t& PeekBlock(rt::Program& p, Block b);
void AdvanceBlock(rt::Program& p, Block b);

}  // namespace textio
