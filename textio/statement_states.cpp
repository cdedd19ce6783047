// SPDX-License-Identifier: GPL-3.0-or-later
// The blocks that the fast path may take entries from and put lines into.
#include "textio/statement_states.h"

#include "textio/files.h"

namespace textio {

RawBlock ReadByteWise(rt::Program& p, FileVar f, dos::FarPtr& at) {
  if (!BlockOf(p, f, at)) return {nullptr};
  const RawBlock b = RawBlock::Of(p, Block(p.memory, at));
  if (b.IsNull() || b.Get16(field::kTag) != kTag || b.at[field::kIsText] == 0 ||
      b.Get16(field::kFetchOp) != static_cast<uint16_t>(Routine::kGetByte)) {
    return {nullptr};
  }
  return b;
}

RawBlock AdvancedRecordWise(rt::Program& p, FileVar f, dos::FarPtr& at) {
  if (!BlockOf(p, f, at)) return {nullptr};
  const RawBlock b = RawBlock::Of(p, Block(p.memory, at));
  if (b.IsNull() || b.Get16(field::kTag) != kTag || b.at[field::kIsText] != 0 ||
      b.Get16(field::kFetchOp) != static_cast<uint16_t>(Routine::kGetRecord) ||
      b.Get16(field::kRecordSize) != 1 ||
      (b.State() & (kReadable | kFetchPending | kAtEof | kCtrlZSeen)) !=
          (kReadable | kFetchPending)) {
    return {nullptr};
  }
  return b;
}

RawBlock WrittenByteWise(rt::Program& p, FileVar f, dos::FarPtr& at) {
  at = p.memory.ReadFar(f.slot);
  if (at.IsNull()) return {nullptr};
  const RawBlock b = RawBlock::Of(p, Block(p.memory, at));
  if (b.IsNull() || b.Get16(field::kTag) != kTag || (b.at[field::kState] & kWritable) == 0 ||
      b.at[field::kIsDevice] != 0 ||
      b.Get16(field::kPutOp) != static_cast<uint16_t>(Routine::kPutByte)) {
    return {nullptr};
  }
  return b;
}

}  // namespace textio
