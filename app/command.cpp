#include "app/command.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/options.h"
#include "dos/image_libraries.h"
#include "dos/machine.h"
#include "dos/stop_signals.h"
#include "tool/catconv.h"

namespace app {
namespace {

int Usage(const std::string& message) {
  std::fprintf(stderr, "catconv: %s\n", message.c_str());
  return 2;
}

}  // namespace

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  Parsed parsed = ParseOptions(args);
  if (std::holds_alternative<ShowHelp>(parsed)) {
    std::fputs(HelpText(), stdout);
    return 0;
  }
  if (std::holds_alternative<ShowVersion>(parsed)) {
    std::printf("catconv %s\nimages: %s\n", CATCONV_VERSION, dos::ImageLibraryVersions().c_str());
    return 0;
  }
  if (const auto* error = std::get_if<UsageError>(&parsed)) return Usage(error->message);
  std::fflush(stdout);

  std::unique_ptr<dos::Machine> machine;
  try {
    machine = std::make_unique<dos::Machine>(std::get<dos::MachineConfig>(std::move(parsed)));
  } catch (const std::exception& e) {
    // A trace file that cannot be written, a drive that vanished since the options were read.
    return Usage(e.what());
  }
  const int status = tool::RunProgram(*machine);
  // A run ended by a stop signal has done all that DOS does at the end of a run; the command
  // then ends by the same signal, so that the shell sees it.
  if (const int sig = machine->EndingSignal()) {
    machine.reset();
    dos::stop_signals::EndProcess(sig);
  }
  return status;
}

}  // namespace app
