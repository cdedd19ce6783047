// SPDX-License-Identifier: GPL-3.0-or-later
// Writing: bytes collect in the buffer, which goes to DOS when it is full and at closing.
#include <cstdlib>
#include <cstring>

#include "rt/runtime.h"
#include "textio/buffer_runs.h"
#include "textio/files.h"
#include "textio/io_errors.h"

namespace textio {
namespace {

[[noreturn]] void WriteFailure(rt::Program& p, Block b, uint8_t code) {
  // Marked before the report: the closing at program end must not write this file again.
  b.Set(kWriteFailed);
  ReportIoError(p, code, false, b.Address());
  std::abort();  // a fatal report does not return
}

inline void Store(rt::Program& p, Block b, uint8_t byte) {
  uint16_t cursor = b.Cursor();
  p.memory.Write8({cursor, b.Buffer().segment}, byte);
  b.SetCursor(static_cast<uint16_t>(cursor + 1));
  uint16_t remaining = static_cast<uint16_t>(b.Remaining() - 1);
  b.SetRemaining(remaining);
  if (remaining == 0) FlushBuffer(p, b);
}

}  // namespace

void PutByte(rt::Program& p, Block b) {
  Store(p, b, b.LookAhead());
}

void Put(rt::Program& p, Block b, uint8_t byte) {
  b.SetLookAhead(byte);
  switch (b.PutOp()) {
    case Routine::kPutByte:
    case Routine::kPutRecord:  // records of one byte: the only size this system writes
      Store(p, b, byte);
      break;
    default:
      break;
  }
}

void PutRun(rt::Program& p, Block b, const uint8_t* bytes, unsigned count) {
  if (count == 0) return;
  const RawBlock f = RawBlock::Of(p, b);
  if (f.at == nullptr) {
    while (count-- != 0) Put(p, b, *bytes++);
    return;
  }
  const uint16_t op = f.Get16(field::kPutOp);
  if (op != static_cast<uint16_t>(Routine::kPutByte) &&
      op != static_cast<uint16_t>(Routine::kPutRecord)) {
    f.at[field::kLookAhead] = bytes[count - 1];  // what Put leaves on a file that stores nothing
    return;
  }
  while (count != 0) {
    const uint16_t cursor = f.Get16(field::kCursor);
    const uint16_t remaining = f.Get16(field::kRemaining);
    if (remaining == 0) {
      // No room is counted: the byte-wise store, which does not flush here.
      Put(p, b, *bytes++);
      --count;
      continue;
    }
    // Up to the room left, and up to the end of the segment, where the offset wraps.
    uint32_t n = count < remaining ? count : remaining;
    if (n > 0x10000u - cursor) n = 0x10000u - cursor;
    uint8_t* to = p.memory.At({cursor, f.Get16(field::kBuffer + 2)});
    if (n <= 8) {
      for (uint32_t i = 0; i < n; ++i) to[i] = bytes[i];  // a character or two: no call
    } else {
      std::memmove(to, bytes, n);
    }
    f.at[field::kLookAhead] = bytes[n - 1];
    f.Put16(field::kCursor, static_cast<uint16_t>(cursor + n));
    f.Put16(field::kRemaining, static_cast<uint16_t>(remaining - n));
    bytes += n;
    count -= n;
    if (remaining == n) FlushBuffer(p, b);  // the buffer is full: exactly where Put flushes
  }
}

void FlushBuffer(rt::Program& p, Block b) {
  const uint16_t n = static_cast<uint16_t>(b.BufferSize() - b.Remaining());
  if (n != 0) {
    dos::Registers r;
    r.ax = 0x4000;
    r.bx = b.Handle();
    r.cx = n;
    const dos::FarPtr buffer = b.Buffer();
    r.ds = buffer.segment;
    r.dx = buffer.offset;
    if (rt::DosCall(p, r)) WriteFailure(p, b, 0);
    // A full disc is no DOS error: the count tells. A device may take any count.
    if (r.ax < n && !b.IsDevice()) WriteFailure(p, b, r.ax == 0 ? 10 : 11);
  }
  // The fields are read again rather than kept across the call.
  b.SetCursor(b.Buffer().offset);
  b.SetRemaining(b.BufferSize());
}

}  // namespace textio
