// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Many refills of a text file's buffer and many flushes of another's, made as one where the
// layer says that nothing can tell their DOS calls apart (dos::Machine::ReadsAhead and
// WritesBehind): the bytes are taken straight from the host file's read-ahead and put straight
// into the other's write-behind, and the blocks are left as the refills and flushes one by one
// would leave them. For the tool's fast path, beside the states of statement_states.h.
#include <cstdint>

#include "rt/program.h"
#include "textio/buffer_runs.h"
#include "textio/statement_states.h"

namespace textio {

// The data that a file read byte by byte goes on with: the bytes from the cursor to the end of
// its buffer, then what `calls` refills of the whole buffer would bring, `length` bytes in all
// and in one piece at `data`; `loadable` bytes at `data` may be loaded. No calls where the
// layer offers none, or the buffer's bytes are no longer beside the read-ahead.
struct DataAhead {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t calls = 0;
  uint32_t loadable = 0;
};
DataAhead ReadAhead(rt::Program& p, RawBlock f);

// Makes the first `calls` refills of those, so that the byte `at` of the data (in the buffer of
// the last of them) is at the cursor; answers the cursor and remaining bytes of then.
states::At TakeRefills(rt::Program& p, RawBlock f, const DataAhead& ahead, uint32_t calls,
                       uint32_t at);

// The room that a file written byte by byte goes on into: the bytes put in its buffer since
// its last flush are copied to its start, `put` of them, and the flushes of `calls` whole
// buffers fit in it; `bytes` of it may be written. No calls where the layer offers none.
struct RoomBehind {
  uint8_t* room = nullptr;
  uint32_t put = 0;
  uint32_t calls = 0;
  uint32_t bytes = 0;
};
RoomBehind WriteBehind(rt::Program& p, RawBlock f);

// Makes the flushes of the whole buffers among the first `put` bytes of the room, a call each,
// and leaves the buffer as they and the bytes after them would: answers its cursor and
// remaining room.
states::At TakeFlushes(rt::Program& p, RawBlock f, const RoomBehind& behind, uint32_t put);

}  // namespace textio
