// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything a machine owns, behind Machine's one interrupt entry: memory and its blocks,
// drives, handles, the console's terminal mode, the trace and the --fail rules.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/call_record.h"
#include "dos/code_page.h"
#include "dos/conventional_memory.h"
#include "dos/drives/drive.h"
#include "dos/error_or.h"
#include "dos/machine_config.h"
#include "dos/registers.h"
#include "dos/services/arena.h"
#include "dos/services/console.h"
#include "dos/services/fail_rules.h"
#include "dos/services/handle_table.h"
#include "dos/services/trace.h"
#include "dos/services/utf8_keys.h"

namespace dos {

struct DriveSlot {
  std::unique_ptr<Drive> drive;
  bool readOnly = false;
  std::optional<uint64_t> freeBytes;  // --free: what writes may still take
};

class MachineState {
 public:
  // The first memory block: the program segment prefix and everything after it. Below it
  // lies what DOS itself would occupy.
  static constexpr uint16_t kFirstBlock = 0x0100;
  static constexpr char kCurrentDrive = 'C';

  // The drives are made by makeDrive from their host paths (the factory lives above the
  // services, which know drives only by their interface).
  using DriveMaker =
      std::function<std::unique_ptr<Drive>(const std::string& hostPath, const CodePage& codePage)>;
  MachineState(MachineConfig c, DriveMaker makeDrive);

  // The handle table a run starts with: the standard files and nothing else open.
  std::unique_ptr<HandleTable> FreshHandles() const;
  // Drive `letter` (upper case; 0 for the current drive), or nullptr when it is no drive.
  DriveSlot* DriveFor(char letter);
  // The ASCIIZ name at `p`, at most 128 bytes; error 3 when it does not end there.
  ErrorOr<std::string> ReadName(FarPtr p) const;

  MachineConfig config;
  const CodePage& codePage;
  ConventionalMemory memory;
  Arena arena;
  std::array<DriveSlot, 26> drives;
  std::unique_ptr<HandleTable> handles;
  TerminalMode terminal;
  Utf8Keys utf8Keys;  // keys read ahead at a UTF-8 terminal
  Trace trace;
  FailRules failures;
  uint16_t programPrefix = 0;
  int endingSignal = 0;  // the stop signal that ended the last run
  CallRecord record;     // when config.recordCalls
  unsigned created = 0;  // the files that creates (3Ch) made or emptied
  // No trace and no --fail rules (both fixed when the machine is built): a call has nothing to
  // count or account for.
  bool plain = false;
};

// What the trace needs to know of one finished call.
struct Call {
  const MachineState& state;
  const Registers& in;
  const Registers& out;  // AX and carry as the program gets them
  bool injected = false;
  bool ended = false;  // the call ended the run
};

// A handler reads its inputs from the registers and answers with AX or a DOS error; it may set
// other output registers itself (BX of a refused 48h, DX of 42h). AX and the carry flag are set
// from its answer by Interrupt21 alone.
#define DOS_FUNCTION(number, name, fails)                    \
  ErrorOr<uint16_t> Do##name(MachineState& s, Registers& r); \
  std::string Account##name(const Call& c);
#include "dos/services/functions.def"
#undef DOS_FUNCTION
std::string AccountUnknown(const Call& c);

}  // namespace dos
