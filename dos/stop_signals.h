// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGQUIT during a run, and SIGPIPE.
//
// DOS ends a program that is stopped as it ends any other: it closes the program's files, so
// that what the program wrote stays written. Here a stop signal is only recorded by its
// handler; the program's next DOS call ends the run instead of being made (Interrupt21 looks
// at the record), and so does a wait for a key or for bytes to read, which the signal wakes
// (WaitForInput), and a write that waits for a reader (HostFile), which the signal interrupts.
// The run then ends as every run ends: the host files written out, closed and their reserved
// space given back, the terminal's mode restored, the trace written to its last line. A second stop
// signal while the first is handled ends the process at once, by its default action.
//
// A signal that the command was started with ignored (nohup, a shell's background job) stays
// ignored. SIGPIPE is ignored during a run, so that a write to a pipe whose reader went away
// fails with EPIPE, which the program gets as a write fault of that handle.
#include <signal.h>

#include <atomic>

namespace dos::stop_signals {

// The stop signal recorded since the run began; 0 while there is none.
inline std::atomic<int> recorded{0};

inline int Recorded() {
  return recorded.load(std::memory_order_relaxed);
}

// One run: from its construction the stop signals are recorded and SIGPIPE is ignored; its
// destruction puts back the dispositions found, after which a signal does what it did before.
class DuringRun {
 public:
  DuringRun();
  ~DuringRun();
  DuringRun(const DuringRun&) = delete;
  DuringRun& operator=(const DuringRun&) = delete;

  // At the end of the run's closing: holds back further stop signals until the destruction
  // (they then act by their default action, the run being over) and answers the signal that
  // ended the run or came while it was closing; 0 when none came.
  int Close();

 private:
  struct sigaction before_[4];  // of SIGINT, SIGTERM, SIGHUP, SIGQUIT
  struct sigaction pipeBefore_;
  sigset_t mask_;
  bool blocked_ = false;
};

// Waits until `fd` has input, an end or an error for a read to meet; false when a stop signal
// came first, had come already or came with the input. The signals are taken only inside the wait,
// so none is missed between the look at the record and the wait.
bool WaitForInput(int fd);

// "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT".
const char* Name(int sig);

// Ends the process by `sig`, by its default action, so that whoever started it sees the signal
// (and SIGQUIT dumps a core where the limits allow one); with status 128 + sig should it
// survive that.
[[noreturn]] void EndProcess(int sig);

}  // namespace dos::stop_signals
