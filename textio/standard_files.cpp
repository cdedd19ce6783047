// The standard files: static blocks and buffers in the data segment, on handles 0 and 1.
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

}  // namespace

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

}  // namespace textio
