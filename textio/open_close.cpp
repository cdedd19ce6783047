// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and closing files: ResetFile, RewriteFile, the open by name, and the close routines.
#include <cstdlib>

#include "rt/data_segment.h"
#include "rt/runtime.h"
#include "textio/files.h"
#include "textio/io_errors.h"

namespace textio {
namespace {

constexpr uint16_t kMinHeapBlock = 4;

[[noreturn]] void FatalDosError(rt::Program& p, Block b) {
  ReportIoError(p, 0, false, b.Address());
  std::abort();  // a fatal report does not return
}

// DOS seek (42h) from the start (method 0) or the end (method 2); returns the new position.
uint32_t Seek(rt::Program& p, Block b, uint8_t method) {
  dos::Registers r;
  r.ax = static_cast<uint16_t>(0x4200 | method);
  r.bx = b.Handle();
  r.cx = 0;
  r.dx = 0;
  if (rt::DosCall(p, r)) FatalDosError(p, b);
  return (uint32_t{r.dx} << 16) | r.ax;
}

void ForgetHandle(Block b) {
  b.SetHandle(kNoHandle);
  b.SetBufferSize(kBufferSize);
}

void CallOpenOp(rt::Program& p, Block b) {
  switch (b.OpenOp()) {
    case Routine::kOpenByName:
      OpenByName(p, b);
      break;
    case Routine::kForgetHandle:
      ForgetHandle(b);
      break;
    default:
      break;
  }
}

void CallCloseOp(rt::Program& p, Block b) {
  switch (b.CloseOp()) {
    case Routine::kCloseHandle:
      CloseHandle(p, b);
      break;
    case Routine::kForgetHandle:
      ForgetHandle(b);
      break;
    case Routine::kFlushUnlessFailed:
      if (!b.Has(kWriteFailed)) FlushBuffer(p, b);
      break;
    default:
      break;
  }
}

void Open(rt::Program& p, FileVar f, uint16_t recordSize, bool forReading) {
  Attached a = AttachBlock(p, f, recordSize);
  Block b = a.block;
  if (!a.created) {
    if (forReading && b.Has(kReadable) && !b.Has(kWritable)) {
      // Reset of a file already open for reading only rewinds it; handle and buffer stay.
      Seek(p, b, 0);
      b.SetState(kReadable | kFetchPending | kAtLineEnd);
      b.SetLineEndChar(kLineEndNone);
      b.SetRemaining(b.RecordSize());
      return;
    }
    CloseFile(p, b);
  }
  b.SetState(forReading ? (kReadable | kFetchPending | kAtLineEnd)
                        : (kWritable | kAtLineEnd | kAtEof));
  CallOpenOp(p, b);
}

}  // namespace

void ResetFile(rt::Program& p, FileVar f, uint16_t recordSize) {
  Open(p, f, recordSize, true);
}

void RewriteFile(rt::Program& p, FileVar f, uint16_t recordSize) {
  Open(p, f, recordSize, false);
}

void OpenByName(rt::Program& p, Block b) {
  const bool reading = b.Has(kReadable);
  // A block without a bound name opens the empty name, which DOS refuses like any other.
  dos::FarPtr name = b.Name().IsNull() ? p.Data(rt::data::kEmptyName) : b.Name();
  if (b.Name().IsNull()) p.memory.Write8(name, 0);

  dos::Registers r;
  if (reading) {
    // DOS 3 and later: read only, others denied write access. A DOS without sharing support
    // answers error 1, and the plain open is tried instead.
    uint8_t access = p.DosMajor >= 3 ? 0x20 : 0x00;
    r.ax = static_cast<uint16_t>(0x3D00 | access);
    r.ds = name.segment;
    r.dx = name.offset;
    bool failed = rt::DosCall(p, r);
    if (failed && access != 0 && r.ax == 1) {
      r = {};
      r.ax = 0x3D00;
      r.ds = name.segment;
      r.dx = name.offset;
      failed = rt::DosCall(p, r);
    }
    if (failed) {
      b.SetState(0);
      ReportIoError(p, 0, true, b.Address());
      return;
    }
  } else {
    r.ax = 0x3C00;
    r.cx = 0;
    r.ds = name.segment;
    r.dx = name.offset;
    if (rt::DosCall(p, r)) {
      b.SetState(0);
      FatalDosError(p, b);
    }
  }
  b.SetHandle(r.ax);
  b.SetLineEndChar(kLineEndNone);
  TestDevice(p, b);

  const bool device = b.IsDevice();
  if (reading && !device) {
    uint32_t size = Seek(p, b, 2);
    if (size % b.RecordSize() != 0) {
      ReportIoError(p, 6, false, b.Address());
    }
    Seek(p, b, 0);
  }
  if (!b.IsText()) {
    uint16_t rs = b.RecordSize();
    uint16_t size = rs;
    if (!device && rs < kBufferSize / 2)
      size = static_cast<uint16_t>(kBufferSize - kBufferSize % rs);
    b.SetBufferSize(size);
  }
  if (b.Buffer().IsNull()) {
    uint16_t size = b.BufferSize();
    b.SetBuffer(rt::HeapAllocate(p, size < kMinHeapBlock ? kMinHeapBlock : size));
  }
  if (reading) {
    b.SetRemaining(b.RecordSize());
  } else {
    b.SetCursor(b.Buffer().offset);
    b.SetRemaining(b.BufferSize());
  }
}

void TestDevice(rt::Program& p, Block b) {
  // Asked directly, not through DosCall: the device test never shows in a report. A handle
  // that DOS does not know is taken for a file.
  dos::Registers r;
  r.ax = 0x4400;
  r.bx = b.Handle();
  p.machine.Interrupt21(r);
  b.SetIsDevice(!r.carry && (r.dx & 0x80) != 0);
}

void CloseFile(rt::Program& p, Block b) {
  uint8_t state = b.State();
  if ((state & (kReadable | kWritable)) == 0) return;
  // An unfinished last line gets its line end; a complete one, or an empty file, nothing.
  if ((state & kWritable) && b.IsText() && !(state & (kWriteFailed | kAtLineEnd))) {
    Put(p, b, 0x0D);
    Put(p, b, 0x0A);
  }
  CallCloseOp(p, b);
  b.SetState(kFetchPending);
  b.SetIsDevice(false);
}

void CloseHandle(rt::Program& p, Block b) {
  if (b.Has(kWritable) && !b.Has(kWriteFailed)) FlushBuffer(p, b);
  uint16_t handle = b.Handle();
  // Handles 0 to 4 are the ones DOS opens for every program; they are never closed.
  if (handle >= 5 && handle != kNoHandle) {
    dos::Registers r;
    r.ax = 0x3E00;
    r.bx = handle;
    if (rt::DosCall(p, r)) {
      b.Clear(kReadable | kWritable);
      FatalDosError(p, b);
    }
  }
  b.SetHandle(kNoHandle);
  dos::FarPtr buffer = b.Buffer();
  if (!buffer.IsNull()) {
    uint16_t size = b.BufferSize();
    rt::HeapRelease(p, buffer, size < kMinHeapBlock ? kMinHeapBlock : size);
    b.SetBuffer({});
  }
}

}  // namespace textio
