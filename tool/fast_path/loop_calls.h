// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The conversion loop's calls that the fast path stands in for, by the report locations of
// their lines in tool/conversion.cpp. The lines come from the calls' tags there, read when the
// program is built (loop_lines.cmake): an edit of that file moves them with the calls.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "generated/loop_lines.h"
#include "rt/call_site.h"

namespace tool {

// The report location of the loop's call on `line`.
constexpr uint32_t LoopCall(uint16_t line) {
  return (rt::UnitOf("tool/conversion.cpp") << 16) | line;
}

// The report locations of the calls on `lines`, in their order.
template <typename Calls, size_t N>
constexpr Calls LocatedCalls(const uint16_t (&lines)[N]) {
  static_assert(N == std::size(Calls{}.location));
  Calls calls{};
  for (size_t i = 0; i < N; ++i) calls.location[i] = LoopCall(lines[i]);
  return calls;
}

// The WRITELN's calls: WriteInteger, WriteChar of the TAB, of the letter and of the colon,
// WriteString, EndStatement.
struct WriteCalls {
  uint32_t location[6];
};
inline constexpr WriteCalls kWriteCalls = LocatedCalls<WriteCalls>(
    {loop_lines::kWriteInteger, loop_lines::kWriteTab, loop_lines::kWriteLetter,
     loop_lines::kWriteColon, loop_lines::kWriteString, loop_lines::kEndWriteLine});

// The loop's AtEnd, the READ's ReadInteger and EndStatement, the separator's Peek and Advance,
// the READLN's ReadString and EndStatement.
struct ReadCalls {
  enum { kAtEnd, kReadInteger, kEndRead, kPeek, kAdvance, kReadString, kEndReadLine };
  uint32_t location[7];
};
inline constexpr ReadCalls kReadCalls = LocatedCalls<ReadCalls>(
    {loop_lines::kAtEnd, loop_lines::kReadInteger, loop_lines::kEndRead, loop_lines::kPeek,
     loop_lines::kAdvance, loop_lines::kReadString, loop_lines::kEndReadLine});

}  // namespace tool
