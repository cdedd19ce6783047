// SPDX-License-Identifier: GPL-3.0-or-later
// Reading: the lazy one-element look-ahead, the line-end translation of text files, and the
// checks of Peek, Advance and AtEnd.
#include <cstdlib>

#include "rt/runtime.h"
#include "textio/files.h"
#include "textio/io_errors.h"

namespace textio {
namespace {

[[noreturn]] void FatalIoError(rt::Program& p, uint8_t code, dos::FarPtr file) {
  ReportIoError(p, code, false, file);
  std::abort();  // a fatal report does not return
}

// Moves Cursor to the next element, refilling the buffer when the current one was its last.
// Returns false when the data has run out; no state flag is touched.
inline bool Step(rt::Program& p, Block b, uint16_t size) {
  uint16_t remaining = b.Remaining();
  if (remaining > size) {
    b.SetCursor(static_cast<uint16_t>(b.Cursor() + size));
    b.SetRemaining(static_cast<uint16_t>(remaining - size));
    return true;
  }
  uint16_t n = FillBuffer(p, b);
  b.SetCursor(b.Buffer().offset);
  b.SetRemaining(n);
  return n != 0;
}

// The next byte of a text file, or -1 at the end of the data.
inline int NextByte(rt::Program& p, Block b) {
  if (!Step(p, b, 1)) return -1;
  return p.memory.Read8({b.Cursor(), b.Buffer().segment});
}

Block Checked(rt::Program& p, FileVar f) {
  dos::FarPtr at;
  if (!BlockOf(p, f, at) || Block(p.memory, at).Tag() != kTag) FatalIoError(p, 1, {});
  return Block(p.memory, at);
}

}  // namespace

void GetByte(rt::Program& p, Block b) {
  int c = NextByte(p, b);
  if (c < 0) {
    b.Set(kAtEof);
  } else {
    b.SetLookAhead(static_cast<uint8_t>(c));
  }
}

void GetRecord(rt::Program& p, Block b) {
  if (!Step(p, b, b.RecordSize())) b.Set(kAtEof);
}

uint16_t FillBuffer(rt::Program& p, Block b) {
  dos::Registers r;
  r.ax = 0x3F00;
  r.bx = b.Handle();
  r.cx = b.BufferSize();
  dos::FarPtr buffer = b.Buffer();
  r.ds = buffer.segment;
  r.dx = buffer.offset;
  if (rt::DosCall(p, r)) FatalIoError(p, 0, b.Address());
  return r.ax;
}

namespace {

// The fetch of a text file from its next byte c (-1 at the end of the data), `state` being the
// block's state without FetchPending: every CR, LF or CR LF reads as one blank with AtLineEnd
// set.
void TranslateText(rt::Program& p, Block b, uint8_t state, int c) {
  for (;; c = NextByte(p, b)) {
    if (c < 0) {
      // The end of the data reads as a line end, whatever came before it.
      b.SetLookAhead(' ');
      b.SetState(state | kAtEof | kAtLineEnd);
      return;
    }
    switch (c) {
      case kCtrlZ:
        b.SetLookAhead(kCtrlZ);
        if (state & kAtLineEnd) {
          state |= kAtEof;
        } else {
          // The unfinished last line gets its line end; the end of file follows at the next
          // fetch, and no byte after the Ctrl-Z is ever read.
          b.SetLookAhead(' ');
          state |= kCtrlZSeen | kAtLineEnd;
        }
        break;
      case kLineEndLF:
        // The LF of a CR LF pair belongs to the line end that the CR made.
        if ((state & kAtLineEnd) && b.LineEndChar() == kLineEndCR) continue;
        b.SetLineEndChar(kLineEndLF);
        b.SetLookAhead(' ');
        state |= kAtLineEnd;
        break;
      case kLineEndCR:
        b.SetLineEndChar(kLineEndCR);
        b.SetLookAhead(' ');
        state |= kAtLineEnd;
        break;
      default:
        b.SetLookAhead(static_cast<uint8_t>(c));
        state = static_cast<uint8_t>(state & ~kAtLineEnd);
        break;
    }
    b.SetState(state);
    return;
  }
}

}  // namespace

void FetchNext(rt::Program& p, Block b) {
  uint8_t state = b.State();
  // After a Ctrl-Z that ended a line, and at the end of the file, nothing more is read.
  if (state & (kCtrlZSeen | kAtEof)) {
    b.SetState(static_cast<uint8_t>((state & ~(kCtrlZSeen | kFetchPending)) | kAtEof));
    return;
  }
  state = static_cast<uint8_t>(state & ~kFetchPending);
  switch (b.FetchOp()) {
    case Routine::kGetByte:
      TranslateText(p, b, state, NextByte(p, b));
      return;
    case Routine::kGetRecord:
      if (!Step(p, b, b.RecordSize())) state |= kAtEof;
      b.SetState(state);
      return;
    default:
      b.SetState(state);
      return;
  }
}

void FetchRefilled(rt::Program& p, Block b) {
  const int c = b.Remaining() == 0 ? -1 : p.memory.Read8({b.Cursor(), b.Buffer().segment});
  TranslateText(p, b, b.State(), c);
}

const uint8_t& PeekBlock(rt::Program& p, Block b) {
  if (!b.IsOpen()) FatalIoError(p, 4, b.Address());
  if (b.Has(kFetchPending)) FetchNext(p, b);
  if (b.IsText()) return b.LookAheadRef();
  return *p.memory.At({b.Cursor(), b.Buffer().segment});
}

void AdvanceBlock(rt::Program& p, Block b) {
  if (!b.Has(kReadable)) FatalIoError(p, 2, b.Address());
  if (b.Has(kFetchPending)) FetchNext(p, b);
  if (b.Has(kAtEof)) FatalIoError(p, 5, b.Address());
  b.Set(kFetchPending);
}

bool AtEnd(rt::Program& p, FileVar f) {
  Block b = Checked(p, f);
  if (!b.IsOpen()) FatalIoError(p, 4, b.Address());
  if (b.Has(kFetchPending)) FetchNext(p, b);
  return b.Has(kAtEof);
}

const uint8_t& Peek(rt::Program& p, FileVar f) {
  return PeekBlock(p, Checked(p, f));
}

void Advance(rt::Program& p, FileVar f) {
  AdvanceBlock(p, Checked(p, f));
}

}  // namespace textio
