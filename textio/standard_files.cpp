// SPDX-License-Identifier: GPL-3.0-or-later
// The standard files: static blocks and buffers in the data segment, on handles 0 and 1; the
// layer's part in the start and the end of a run.
#include "rt/data_segment.h"
#include "textio/files.h"

namespace textio {
namespace {

Block CreateStatic(rt::Program& p, uint16_t blockOffset, uint16_t bufferOffset, uint16_t handle) {
  Block b = LinkNewBlock(p, p.Data(blockOffset));
  b.SetIsText(true);
  b.SetRecordSize(1);
  b.SetLookAhead(' ');
  b.SetHandle(handle);
  b.SetBuffer(p.Data(bufferOffset));
  b.SetBufferSize(kBufferSize);
  b.SetCursor(bufferOffset);
  b.SetOpenOp(Routine::kForgetHandle);
  return b;
}

void CreateStdInput(rt::Program& p) {
  Block b = CreateStatic(p, rt::data::kStdInputBlock, rt::data::kStdInputBuffer, 0);
  b.SetFetchOp(Routine::kGetByte);
  b.SetPutOp(Routine::kNone);
  b.SetCloseOp(Routine::kForgetHandle);
  b.SetState(kReadable | kFetchPending | kAtLineEnd);
  b.SetRemaining(1);
  p.StdInput = b.Address();
}

void CreateStdOutput(rt::Program& p) {
  Block b = CreateStatic(p, rt::data::kStdOutputBlock, rt::data::kStdOutputBuffer, 1);
  b.SetFetchOp(Routine::kNone);
  b.SetPutOp(Routine::kPutByte);
  b.SetCloseOp(Routine::kFlushUnlessFailed);
  b.SetState(kWritable | kAtLineEnd | kAtEof);
  b.SetRemaining(kBufferSize);
  p.StdOutput = b.Address();
}

}  // namespace

void SetUpStandardFiles(rt::Program& p) {
  CreateStdInput(p);
  TestDevice(p, Block(p.memory, p.StdInput));
  CreateStdOutput(p);
  TestDevice(p, Block(p.memory, p.StdOutput));
  p.NoContinueQuestion =
      !(Block(p.memory, p.StdInput).IsDevice() && Block(p.memory, p.StdOutput).IsDevice());
}

void CloseAllFiles(rt::Program& p) {
  // A fatal failure while a file is closed enters Terminate again, which starts this walk
  // over from the head; the failing file has been marked first, so each pass gets further.
  for (dos::FarPtr at = p.FileList; !at.IsNull();) {
    Block b(p.memory, at);
    CloseFile(p, b);
    at = b.Next();
  }
}

}  // namespace textio
