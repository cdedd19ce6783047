#pragma once
// The command's options, read into a machine's configuration.
#include <string>
#include <variant>
#include <vector>

#include "dos/machine_config.h"

namespace app {

// The limits of --memory in KiB: DOS has at most 640; below 22 the program itself no longer
// fits (its prefix, data segment and stack take a little over 21), and small values let a run
// exhaust its heap on purpose.
inline constexpr unsigned kMinMemoryKib = 22;
inline constexpr unsigned kMaxMemoryKib = 640;

struct ShowHelp {};
struct ShowVersion {};
// A usage error: the one line that goes to standard error, without "catconv: " and newline.
struct UsageError {
  std::string message;
};

using Parsed = std::variant<dos::MachineConfig, ShowHelp, ShowVersion, UsageError>;

// `args` without the program name. Drive paths are checked on the host (they must exist).
Parsed ParseOptions(const std::vector<std::string>& args);

const char* HelpText();

}  // namespace app
