// Entry lines put straight into the copy's buffer.
#include "tool/fast_path/whole_lines.h"

#include <cstring>

#include "textio/files.h"
#include "tool/fast_path/short_copy.h"

namespace tool {
namespace {

using textio::RawBlock;
namespace field = textio::field;

}  // namespace

RawBlock Copy(rt::Program& p, textio::FileVar target, dos::FarPtr& at) {
  at = p.memory.ReadFar(target.slot);
  if (at.IsNull()) return {nullptr};
  const RawBlock t = RawBlock::Of(p, textio::Block(p.memory, at));
  if (t.at == nullptr || t.Get16(field::kTag) != textio::kTag ||
      (t.at[field::kState] & textio::kWritable) == 0 || t.at[field::kIsDevice] != 0 ||
      t.Get16(field::kPutOp) != static_cast<uint16_t>(textio::Routine::kPutByte)) {
    return {nullptr};
  }
  return t;
}

bool WriteWholeLine(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar target,
                    const uint8_t* text, int32_t n) {
  dos::FarPtr targetAt;
  const RawBlock t = Copy(p, target, targetAt);
  if (!WholeEntriesOn || p.statementCount >= 4 || t.at == nullptr) return false;
  const LineParts parts{n, !IsExempt(v, n), nullptr, 0, text + 1, text[0]};
  return PutLine(p, letter, t, targetAt, parts, kWriteCalls);
}

}  // namespace tool
