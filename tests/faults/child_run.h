// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the catconv command as a child process: with standard input an empty disk file (so no
// question is ever asked), or on a pseudo-terminal that answers Y to every question.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace faults {

struct ChildResult {
  int status = -1;    // the exit status, or -1 when the child did not exit by itself
  int signal = 0;     // the signal that ended it
  bool core = false;  // and it dumped a core
  bool timedOut = false;
  std::string out;    // standard output
  std::string err;    // standard error
  int questions = 0;  // questions answered (terminal runs)
};

std::string CatconvBinary();

// dir: a scratch directory of the run's own for its standard files. Standard output goes to a
// file there, or to stdoutPath when one is given (a device such as /dev/null); standard input
// is an empty file, or stdinPath.
ChildResult RunCatconv(const std::vector<std::string>& args, const std::string& dir,
                       int timeoutSeconds = 120, const std::string& stdoutPath = "",
                       const std::string& stdinPath = "");

// A run of the command started and not yet waited for, as RunCatconv starts it; standard output
// and error go to stdoutFd and stderrFd instead when they are given. FinishRun waits for it
// (killing it at the deadline) and reads its standard files.
struct StartedRun {
  pid_t pid = -1;
  std::string out, err;  // the files of its standard output and error
  std::chrono::steady_clock::time_point deadline;
};
StartedRun StartCatconv(const std::vector<std::string>& args, const std::string& dir,
                        int timeoutSeconds = 120, int stdoutFd = -1, int stderrFd = -1);
ChildResult FinishRun(const StartedRun& run);

// The same for any program (a wrapper that runs catconv in a namespace of its own).
ChildResult RunHostProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::string& dir, int timeoutSeconds = 120);

// Standard input and output are a pseudo-terminal; every "Continue ? (Y/N) " on standard
// error is answered with Y.
ChildResult RunCatconvOnTerminal(const std::vector<std::string>& args, int timeoutSeconds = 120);

// Runs jobs(0) .. jobs(count - 1) on as many threads as the machine has processors.
void ForEachInParallel(size_t count, const std::function<void(size_t)>& job);

}  // namespace faults
