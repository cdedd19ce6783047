// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one object of a kind for the process, made at its first use, for an object whose own
// thread waits on its lock `m` and its condition variables. The child of a fork has no such
// thread, and must inherit neither the lock held at the fork nor those condition variables (a
// signal of one in the child would wait for the parent's thread for ever): it gets an object
// of its own, T::ForChild's, and the parent's is left behind. T::BeforeFork returns with `m`
// locked.
#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>

namespace dos {

template <typename T>
class ProcessWide {
 public:
  static T& Get() {
    static const bool once = [] {
      current_ = new T;
      pthread_atfork([] { current_->BeforeFork(); }, [] { current_->m.unlock(); },
                     [] { current_ = current_->ForChild(); });
      return true;
    }();
    (void)once;
    return *current_;
  }

 private:
  static inline T* current_ = nullptr;  // never destroyed: its thread may run at the exit
};

// Runs `object.Loop()` on a thread of its own that takes no signals: whatever the host sends
// the command goes to the thread that runs the program. False when no thread can be had.
template <typename T>
bool StartLoop(T& object) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  bool started = false;
  try {
    std::thread([&object] { object.Loop(); }).detach();
    started = true;
  } catch (const std::system_error&) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

}  // namespace dos
