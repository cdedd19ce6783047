// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command's options (app/option_table.h), read into a machine's configuration with
// getopt_long, as GNU programs read theirs: anywhere among the words, abbreviated where that is
// unambiguous, with the value in the next word or after "=", "--" ending them.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dos/machine_config.h"

namespace app {

struct ShowHelp {};
struct ShowVersion {};
// A usage error: the one line that goes to standard error, without "catconv: " and newline.
// Where the command line itself is at fault, the line also points to --help; not where the host
// or a medium answers about a path the line named.
struct UsageError {
  std::string message;
  bool commandLine = true;
};

// --each OUT MEDIUM...: a run for every medium, each into a folder of its own under OUT.
struct Shelf {
  std::string out;
  std::vector<std::string> media;
  std::optional<std::string> exemptions;  // else OUT/malvorin.dat, else an empty one
  char letter = 'E';
  unsigned jobs = 0;  // 0: as many as there are processors
};

// What the command does around a run rather than a plain run (app/around_run.h, app/shelf.h).
struct AroundRun {
  dos::MachineConfig config;  // the machine of a single run; with --each, what every run shares
  bool list = false;
  bool makeFolders = false;
  std::optional<Shelf> each;
};

using Parsed = std::variant<dos::MachineConfig, AroundRun, ShowHelp, ShowVersion, UsageError>;

// `args` without the program name. Drive paths are checked on the host (they must exist).
Parsed ParseOptions(const std::vector<std::string>& args);

// What --help shows, its options' lines made from the table.
std::string HelpText();

}  // namespace app
