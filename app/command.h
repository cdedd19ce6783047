// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catconv command: reads the options, builds the machine and hands it to the program.

namespace app {

// The host exit status of the whole command.
int Main(int argc, char** argv);

}  // namespace app
