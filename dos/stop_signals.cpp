// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <type_traits>

namespace dos::stop_signals {
namespace {

static_assert(std::atomic<int>::is_always_lock_free,
              "the handler may only touch a lock-free atomic");

// SIGQUIT too: its default action dumps a core, which the re-raise at the end still does,
// but only once the run has ended as for the others.
constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kStops) sigaddset(&set, sig);
  return set;
}

void SetDisposition(int sig, void (*handler)(int), struct sigaction* before) {
  struct sigaction act {};
  act.sa_handler = handler;
  act.sa_mask = StopSet();
  // Not restarted: a host call that waits (a write into a pipe that nobody reads) is
  // interrupted, and the layer decides whether it goes on: a write ends with what it handed
  // over. A read waits for its bytes in WaitForInput, where the signal ends it.
  act.sa_flags = 0;
  sigaction(sig, &act, before);
}

// Async-signal-safe: an atomic, sigaction and raise.
void OnStop(int sig) {
  int none = 0;
  if (recorded.compare_exchange_strong(none, sig)) return;
  // A second one: held back while its handler runs, it acts by its default action as the
  // handler returns, and the process ends.
  const int saved = errno;
  SetDisposition(sig, SIG_DFL, nullptr);
  raise(sig);
  errno = saved;
}

bool Ignored(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) == 0 && a.sa_handler == SIG_IGN;
}

}  // namespace

DuringRun::DuringRun() {
  recorded.store(0);
  static_assert(std::size(kStops) == std::extent_v<decltype(before_)>);
  for (size_t i = 0; i < std::size(kStops); ++i) {
    sigaction(kStops[i], nullptr, &before_[i]);
    if (!Ignored(before_[i])) SetDisposition(kStops[i], OnStop, nullptr);
  }
  SetDisposition(SIGPIPE, SIG_IGN, &pipeBefore_);
}

DuringRun::~DuringRun() {
  for (size_t i = 0; i < std::size(kStops); ++i) sigaction(kStops[i], &before_[i], nullptr);
  sigaction(SIGPIPE, &pipeBefore_, nullptr);
  if (blocked_) pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
}

int DuringRun::Close() {
  const sigset_t stops = StopSet();
  pthread_sigmask(SIG_BLOCK, &stops, &mask_);
  blocked_ = true;
  return recorded.exchange(0);
}

bool WaitForInput(int fd) {
  if (fd < 0) return Recorded() == 0;
  const sigset_t stops = StopSet();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  sigset_t during = before;
  for (const int sig : kStops) sigdelset(&during, sig);
  pollfd p{fd, POLLIN, 0};
  while (Recorded() == 0) {
    const int r = ppoll(&p, 1, nullptr, &during);
    if (r > 0 || (r < 0 && errno != EINTR)) break;
  }
  // A signal that came with the input is taken as the mask is put back, and wins: nothing has
  // been read yet.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return Recorded() == 0;
}

const char* Name(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "signal";
  }
}

void EndProcess(int sig) {
  SetDisposition(sig, SIG_DFL, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace dos::stop_signals
