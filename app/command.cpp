// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "app/around_run.h"
#include "app/hints.h"
#include "app/options.h"
#include "app/shelf.h"
#include "dos/image_libraries.h"
#include "dos/machine.h"
#include "dos/message_text.h"
#include "dos/stop_signals.h"
#include "tool/catconv.h"

namespace app {
namespace {

constexpr const char* kCopyright = "Copyright (C) 2026 the catconv developers";
constexpr const char* kLicence =
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

// The status of a run that would have ended with 0 but whose trace could not be written whole.
constexpr int kTraceCut = 3;

// Every usage error is one line; one that the command line is at fault for says where to read
// more.
int Usage(const UsageError& error) {
  std::fprintf(stderr, "catconv: %s%s\n", dos::Visible(error.message).c_str(),
               error.commandLine ? ". Try 'catconv --help'." : "");
  return 2;
}

// --help and --version: the text on standard output, and status 1 when it could not all be
// written (a full disc, a closed pipe), as GNU programs do.
int Show(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0;
  if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
    std::fprintf(stderr, "catconv: write error on standard output\n");
    return 1;
  }
  return 0;
}

std::string VersionText() {
  return std::string("catconv ") + CATCONV_VERSION + "\nmedia: " + dos::ImageLibraryVersions() +
         "\n" + kCopyright + "\n" + kLicence + "\n";
}

// Whether the user's locale speaks UTF-8, which a terminal then shows. The command itself
// stays in the C locale.
bool LocaleIsUtf8() {
  const char* const chosen = setlocale(LC_CTYPE, "");
  const bool utf8 = chosen != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  setlocale(LC_CTYPE, "C");
  return utf8;
}

void EndLineAtTerminal(const dos::MachineConfig& config, const dos::CallRecord& record) {
  const int fd = record.midLine == 1 ? config.hostStdout : config.hostStderr;
  if (record.midLine != 0 && isatty(fd) == 1) (void)!write(fd, "\n", 1);
}

}  // namespace

RunOutcome RunOnce(dos::MachineConfig config, bool makeFolders) {
  config.utf8Terminal = LocaleIsUtf8();
  // Hints and the line end after an answer are for a person at a terminal; scripts and checks
  // read the program's words alone.
  const bool hints = isatty(config.hostStderr) == 1;
  const bool atTerminal = hints || isatty(config.hostStdout) == 1;
  config.recordCalls = atTerminal;
  std::map<std::string, std::unique_ptr<dos::Drive>> made;
  if (makeFolders) made = MakeFolders(config, hints);
  const dos::MachineConfig given = config;
  std::unique_ptr<dos::Machine> machine;
  try {
    machine = std::make_unique<dos::Machine>(std::move(config), std::move(made));
  } catch (const std::exception& e) {
    // A trace file that cannot be written, a medium that cannot be read, a drive that vanished
    // since the options were read: what the host or the medium says of a path.
    return {Usage(UsageError{e.what(), false}), 0, 0};
  }
  RunOutcome outcome{tool::RunProgram(*machine), machine->EndingSignal(), machine->FilesCreated()};
  // The cursor left within a line (after the key that answered no, at a question a signal
  // broke off) goes to the next, so that what follows starts a line of its own.
  if (atTerminal) EndLineAtTerminal(given, machine->Record());
  // The trace is promised complete: one that is not is said, and the run is no good one.
  if (machine->TraceGaveWay()) {
    std::fprintf(stderr,
                 "catconv: the trace was not written: %s is a file of the run, and keeps what it "
                 "held\n",
                 dos::Visible(machine->TracePath()).c_str());
    if (outcome.status == 0) outcome.status = kTraceCut;
  } else if (const int error = machine->TraceWriteError()) {
    std::fprintf(stderr, "catconv: the trace file %s could not be written whole: %s\n",
                 dos::Visible(machine->TracePath()).c_str(), dos::HostReason(error).c_str());
    if (outcome.status == 0) outcome.status = kTraceCut;
  }
  // README promises that no copy is a mixture of two runs': where that could not be kept, it
  // is said.
  if (const std::string folder = machine->UnprotectedFolder(); !folder.empty()) {
    std::fprintf(stderr,
                 "catconv: %s: its file system cannot lock files, so another catconv run there "
                 "at the same time could have mixed its copies with this run's\n",
                 dos::Visible(folder).c_str());
  }
  if (outcome.signal == 0 && hints) {
    if (const auto hint = HintFor(given, outcome.status, machine->Record())) {
      std::fprintf(stderr, "catconv: %s\n", dos::Visible(*hint).c_str());
    }
  }
  return outcome;
}

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  Parsed parsed = ParseOptions(args);
  if (std::holds_alternative<ShowHelp>(parsed)) return Show(HelpText());
  if (std::holds_alternative<ShowVersion>(parsed)) return Show(VersionText());
  if (const auto* error = std::get_if<UsageError>(&parsed)) return Usage(*error);
  std::fflush(stdout);

  const auto* around = std::get_if<AroundRun>(&parsed);
  if (around != nullptr && around->list) return ListCatalogues(around->config);
  if (around != nullptr && around->each) return RunShelf(*around->each, around->config);
  const RunOutcome outcome = around != nullptr
                                 ? RunOnce(around->config, around->makeFolders)
                                 : RunOnce(std::get<dos::MachineConfig>(std::move(parsed)), false);
  // A run ended by a stop signal has done all that DOS does at the end of a run; the command
  // then ends by the same signal, so that the shell sees it.
  if (outcome.signal != 0) dos::stop_signals::EndProcess(outcome.signal);
  return outcome.status;
}

}  // namespace app
