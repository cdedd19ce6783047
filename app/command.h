// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catconv command: reads the options, builds the machine and hands it to the program.
#include "dos/machine_config.h"

namespace app {

// The host exit status of the whole command.
int Main(int argc, char** argv);

// One run of the program on the machine of `config`, the folders of its copies made first
// when asked. A stop signal that ended it is handed back, not raised.
struct RunOutcome {
  int status = 0;        // the host exit status, 2 for a machine that could not be built
  int signal = 0;        // the stop signal that ended the run, or 0
  unsigned created = 0;  // the files its creates made or emptied
};
RunOutcome RunOnce(dos::MachineConfig config, bool makeFolders);

}  // namespace app
