// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The states in which the statements leave a text file, for code that takes entries straight
// from the buffers instead of through one statement call after another (the tool's fast path).
// Such code changes a block only through these, each of which writes the fields exactly as its
// statement leaves them (reading.cpp, writing.cpp, statements.cpp); a change to what a
// statement leaves behind is made here too. Blocks through one pointer (RawBlock): the caller
// has made sure that the block and the buffer lie within their segments.
#include <cstdint>

#include "rt/program.h"
#include "textio/buffer_runs.h"
#include "textio/text_file.h"

namespace textio {

// After a fetch of an ordinary byte: the look-ahead is present.
inline constexpr uint8_t kStateAfterFetch = kReadable;
// After a READLN: the line end consumed, nothing fetched yet.
inline constexpr uint8_t kStateAfterReadLine = kReadable | kFetchPending | kAtLineEnd;

// The block of a text file open for reading byte by byte, as AtEnd and Peek find the variable
// (in FileList, owned by it), at `at`; null where it is anything else or runs past its segment.
RawBlock ReadByteWise(rt::Program& p, FileVar f, dos::FarPtr& at);

// The block of a disk file open for writing byte by byte (which a WRITELN does not flush), as
// SelectFile finds the variable, at `at`; null where it is anything else or runs past its
// segment.
RawBlock WrittenByteWise(rt::Program& p, FileVar f, dos::FarPtr& at);

// The block of a record file of 1-byte records open for reading whose current record has just
// been advanced past (FetchPending), as AtEnd and Peek find the variable, at `at`; null where
// it is anything else or runs past its segment.
RawBlock AdvancedRecordWise(rt::Program& p, FileVar f, dos::FarPtr& at);

namespace states {
// Cursor and Remaining, where the caller knows the new values, and as moved on by `by` bytes.
struct At {
  uint32_t cursor, remaining;
};
[[gnu::always_inline]] inline At MovedOn(RawBlock f, uint32_t by) {
  return {f.Cursor() + by, f.Remaining() - by};
}
[[gnu::always_inline]] inline void Put(RawBlock f, At at) {
  f.Put16(field::kCursor, static_cast<uint16_t>(at.cursor));
  f.Put16(field::kRemaining, static_cast<uint16_t>(at.remaining));
}
}  // namespace states

// As after the fetches of the `by` ordinary bytes that follow the cursor, the last of them
// `lookAhead` (FetchNext of an ordinary byte: TranslateText's default case). The second form
// takes the new Cursor and Remaining.
[[gnu::always_inline]] inline void LeaveAsAfterFetch(RawBlock f, states::At at, uint8_t lookAhead) {
  states::Put(f, at);
  f.at[field::kLookAhead] = lookAhead;
  f.at[field::kState] = kStateAfterFetch;
}
[[gnu::always_inline]] inline void LeaveAsAfterFetch(RawBlock f, uint32_t by, uint8_t lookAhead) {
  LeaveAsAfterFetch(f, states::MovedOn(f, by), lookAhead);
}

// As after the READLN whose line ends at the byte `by` after the cursor, `lineEnd` (CR or LF):
// the fetch of a line end (TranslateText) reads it as a blank, and the end of the READLN
// (EndReadLine) consumes it. The second form takes the new Cursor and Remaining.
[[gnu::always_inline]] inline void LeaveAsAfterReadLine(RawBlock f, states::At at,
                                                        uint8_t lineEnd) {
  states::Put(f, at);
  f.at[field::kLineEndChar] = lineEnd;
  f.at[field::kLookAhead] = ' ';
  f.at[field::kState] = kStateAfterReadLine;
}
[[gnu::always_inline]] inline void LeaveAsAfterReadLine(RawBlock f, uint32_t by, uint8_t lineEnd) {
  LeaveAsAfterReadLine(f, states::MovedOn(f, by), lineEnd);
}

// As after a further READLN, from that state, of a line whose end (`by` bytes after the cursor)
// is of the same kind as the last one: only the cursor moves, and the look-ahead is the blank.
[[gnu::always_inline]] inline void LeaveAsAfterNextReadLine(RawBlock f, uint32_t by) {
  states::Put(f, states::MovedOn(f, by));
  f.at[field::kLookAhead] = ' ';
}

// As after the refill of a fetch that found the buffer used up, `got` bytes read (Step).
[[gnu::always_inline]] inline void LeaveAsAfterRefill(RawBlock f, uint16_t got) {
  f.Put16(field::kCursor, f.BufferOffset());
  f.Put16(field::kRemaining, got);
}

// As after the fetch and the advance of each of the `by` records that follow the cursor in the
// buffer, from a state with FetchPending (a record file's fetch that needs no refill moves the
// cursor alone).
[[gnu::always_inline]] inline void LeaveAsAfterAdvances(RawBlock f, uint32_t by) {
  states::Put(f, states::MovedOn(f, by));
}

// As after a WRITELN whose line ends before `cursor`, `remaining` bytes of room after it: the
// last byte put is the line end's LF (PutRun), and AtLineEnd is set (EndWriteLine).
[[gnu::always_inline]] inline void LeaveAsAfterWriteLine(RawBlock f, uint32_t cursor,
                                                         uint32_t remaining) {
  f.Put16(field::kCursor, static_cast<uint16_t>(cursor));
  f.Put16(field::kRemaining, static_cast<uint16_t>(remaining));
  f.at[field::kLookAhead] = 0x0A;
  f.at[field::kState] = static_cast<uint8_t>(f.at[field::kState] | kAtLineEnd);
}

// As while a WRITELN's item puts the byte `filling` that fills the buffer at `cursor`, before
// the flush (PutRun): the buffer has no room left, and AtLineEnd is cleared when an item
// before this one has ended (WriteChar, WriteString, WritePadded).
[[gnu::always_inline]] inline void LeaveAsAtFillingByte(RawBlock f, uint32_t cursor,
                                                        uint8_t filling, bool itemEnded) {
  uint8_t state = f.at[field::kState];
  if (itemEnded) state = static_cast<uint8_t>(state & ~kAtLineEnd);
  f.at[field::kState] = state;
  f.at[field::kLookAhead] = filling;
  f.Put16(field::kCursor, static_cast<uint16_t>(cursor));
  f.Put16(field::kRemaining, 0);
}

}  // namespace textio
