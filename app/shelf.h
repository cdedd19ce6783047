// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --each OUT MEDIUM...: every medium converted into a folder of its own under OUT, with the
// same exemption list, each run in a process of its own so that a fault, a signal or a crash
// ends that disc alone; a line a medium on standard output, in the order given.
#include <string>
#include <vector>

#include "app/options.h"
#include "dos/machine_config.h"

namespace app {

// What the shelf does with one medium.
struct ShelfItem {
  std::string medium;
  std::string folder;     // under OUT; empty for one that is skipped
  std::string skippedAs;  // the sheet that reads it, for a companion file given in the list
};

// The folders and the skips, before anything is made: a medium's folder is its name without
// the endings of its kinds ("disc" of disc.iso.xz), a later medium of the same name gets
// "-2", "-3", ... and a file that a sheet given in the list reads is skipped.
std::vector<ShelfItem> PlanShelf(const std::vector<std::string>& media);

// The exit status: 0 when every disc converted, 1 when some failed, 2 when OUT cannot be made;
// after a stop signal the command ends by it once the runs in flight have ended.
int RunShelf(const Shelf& shelf, const dos::MachineConfig& shared);

}  // namespace app
