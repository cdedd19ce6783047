// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line the command adds, for a person at a terminal, below the program's own report of a
// run that went wrong: what it can tell of the cause from what it gave the machine, the run's
// status and the opens and creates that failed (the layer's record of them).
#include <optional>
#include <string>
#include <vector>

#include "dos/call_record.h"
#include "dos/machine_config.h"

namespace app {

// The hint without "catconv: " and the line end, or nothing where the run went well or its
// cause is not one the command knows.
std::optional<std::string> HintFor(const dos::MachineConfig& config, int status,
                                   const std::vector<dos::FailedName>& failed);

}  // namespace app
