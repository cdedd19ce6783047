// Writing: bytes collect in the buffer, which goes to DOS when it is full and at closing.
#include <cstdlib>

#include "rt/io_error.h"
#include "rt/runtime.h"
#include "textio/files.h"

namespace textio {
namespace {

[[noreturn]] void WriteFailure(rt::Program& p, Block b, uint8_t code) {
  // Marked before the report: the closing at program end must not write this file again.
  b.Set(kWriteFailed);
  rt::ReportIoError(p, code, false, b.Address());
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

void FlushBuffer(rt::Program& p, Block b) {
  uint16_t size = b.BufferSize();
  dos::FarPtr buffer = b.Buffer();
  uint16_t n = static_cast<uint16_t>(size - b.Remaining());
  if (n != 0) {
    dos::Registers r;
    r.ax = 0x4000;
    r.bx = b.Handle();
    r.cx = n;
    r.ds = buffer.segment;
    r.dx = buffer.offset;
    if (rt::DosCall(p, r)) WriteFailure(p, b, 0);
    // A full disc is no DOS error: the count tells. A device may take any count.
    if (!b.IsDevice()) {
      if (r.ax == 0) WriteFailure(p, b, 10);
      if (r.ax < n) WriteFailure(p, b, 11);
    }
  }
  b.SetCursor(buffer.offset);
  b.SetRemaining(size);
}

}  // namespace textio
