// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the command does around a run of the program, never inside it: what the list file DIR
// names, shown without running (--list), and the folders that the copies need, made before the
// run (--make-folders). Both read the drives through the layer as the run would.
#include <map>
#include <memory>
#include <string>

#include "dos/drives/drive.h"
#include "dos/machine_config.h"

namespace app {

// Writes a line to standard output for every catalogue that the run would convert (its name on
// the drive, where its copy goes here, whether the drive has it, whether the copy's folder is
// missing) and one for where the list ends and why. Writes nothing to any drive. The status: 0
// when every copy could be made, 1 when not, 2 when a drive cannot be made (said on stderr).
int ListCatalogues(const dos::MachineConfig& config);

// Makes, under drive C, the folders that the listed catalogues' copies need: only those, and
// none outside C. Each folder made, and each that cannot be, is said on standard error when
// `report`. A drive that cannot be made is left for the run to report. The drives it made, by
// their host paths, for the run's machine, so that no medium is opened twice.
std::map<std::string, std::unique_ptr<dos::Drive>> MakeFolders(const dos::MachineConfig& config,
                                                               bool report);

}  // namespace app
