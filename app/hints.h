// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line the command adds, for a person at a terminal, below the program's own report of a
// run that went wrong: what it can tell of the cause from what it gave the machine, the run's
// status and the layer's record of the run's calls (the opens and creates that failed, the
// program's words on standard error, the bytes of the file it read last).
#include <optional>
#include <string>

#include "dos/call_record.h"
#include "dos/machine_config.h"

namespace app {

// The hint without "catconv: " and the line end, or nothing where the run went well or its
// cause is not one the command knows.
std::optional<std::string> HintFor(const dos::MachineConfig& config, int status,
                                   const dos::CallRecord& record);

}  // namespace app
