// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole runs of the built catconv command in a directory of their own, as a user runs it:
// standard input from /dev/null, its output, errors and status kept, and what the directory
// holds afterwards, so that two runs compare as a whole.
#include <sys/types.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace support {

struct CommandOutcome {
  int status = -1;  // the exit status, or 1000 + the signal that ended it
  std::string out, err;
  std::map<std::string, std::string> files;  // what the current directory holds afterwards

  friend bool operator==(const CommandOutcome&, const CommandOutcome&) = default;
};

std::ostream& operator<<(std::ostream& os, const CommandOutcome& r);

// Starts the command in cwd with the given arguments, and with the environment's variables
// `environment` ("NAME=VALUE") added; its output goes to cwd.out and cwd.err.
pid_t StartCatconv(const std::string& cwd, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {});
// Waits for the run started in cwd to end, and gathers what it did.
CommandOutcome FinishCatconv(pid_t pid, const std::string& cwd);

inline CommandOutcome RunCatconv(const std::string& cwd, const std::vector<std::string>& args) {
  return FinishCatconv(StartCatconv(cwd, args), cwd);
}

// Which call of a DOS function (the start of its trace lines) is the first whose line holds
// text, counting the calls as --fail counts them; 0 when none does.
int FirstCallWith(const std::string& trace, const std::string& function, const std::string& text);

}  // namespace support
