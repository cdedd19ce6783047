// SPDX-License-Identifier: GPL-3.0-or-later
// Entry lines put straight into the copy's buffer.
#include "tool/fast_path/whole_lines.h"

#include "textio/statement_states.h"

namespace tool {

bool WriteWholeLine(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::FileVar target,
                    const uint8_t* text, int32_t n) {
  if (!WholeEntriesOn || !p.StatementRoom()) return false;
  dos::FarPtr targetAt;
  const textio::RawBlock copy = textio::WrittenByteWise(p, target, targetAt);
  if (copy.IsNull()) return false;
  const LineParts parts{n, !IsExempt(v, n), nullptr, 0, text + 1, text[0]};
  return PutLine(p, letter, copy, targetAt, parts, kWriteCalls);
}

}  // namespace tool
