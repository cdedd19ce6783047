// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/host/writer_thread.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "dos/host/process_wide.h"

namespace dos::writer_thread {
namespace {

using Clock = std::chrono::steady_clock;

// Waking a thread that sleeps costs the waker some microseconds, and the woken one as many
// again before it runs, as long as the write itself: the writer stays awake this long after a
// job, about the time a program takes to fill the next buffer, and whoever awaits a job being
// written waits as long before it sleeps.
constexpr auto kAwake = std::chrono::microseconds(100);

// A short wait that leaves the core to any other thread ready to run on it: where every core is
// busy (a shelf of discs converted at once), a spin would take the time of the very thread it
// waits for (measured: a shelf on four busy cores 1.19 of the time without the writer thread,
// 1.02 with the core left so).
inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
  std::this_thread::yield();
}

// The lines of the bytes written, out of every cache: the program writes that buffer again
// soon, and each of its lines still held by this thread's core would cost it a probe of that
// core, on another chiplet often a tenth of a microsecond, where a line from memory comes
// ahead of the program's writes (measured: a quarter of a conversion's time less).
void Forget(const uint8_t* bytes, size_t count) {
#if defined(__x86_64__) || defined(__i386__)
  for (size_t at = 0; at < count; at += 64) __builtin_ia32_clflush(bytes + at);
#else
  (void)bytes;
  (void)count;
#endif
}

std::atomic<unsigned> inFlight{0};  // jobs started and not done
std::atomic<unsigned> queued{0};    // of them, those not yet taken

// One for the process (ProcessWide), started with the first job.
struct Writer {
  std::mutex m;
  std::condition_variable work;
  std::condition_variable finished;
  std::vector<Job*> waiting;
  bool busy = false;  // a job taken from `waiting` is being written
  bool started = false;
  bool sleeping = false;
  bool held = false;

  Job& Take(std::vector<Job*>::iterator at) {
    Job& job = **at;
    waiting.erase(at);
    queued.fetch_sub(1, std::memory_order_relaxed);
    return job;
  }

  void Finish(Job& job, bool complete) {
    job.complete = complete;
    job.done.store(true, std::memory_order_release);
    inFlight.fetch_sub(1, std::memory_order_release);
  }

  // Writes `job` on this thread, the lock released meanwhile.
  void WriteHere(std::unique_lock<std::mutex>& lock, Job& job, bool forget) {
    lock.unlock();
    const bool complete = WriteAll(job.fd, job.bytes, job.count, job.offset);
    if (forget) Forget(job.bytes, job.count);
    lock.lock();
    Finish(job, complete);
  }

  // Does here what is still waiting and waits for what is being written, the lock held at the
  // end.
  void Drain(std::unique_lock<std::mutex>& lock) {
    while (!waiting.empty()) WriteHere(lock, Take(waiting.end() - 1), false);
    finished.wait(lock, [&] { return !busy; });
  }

  // Nothing is in flight at a fork.
  void BeforeFork() {
    std::unique_lock lock(m);
    Drain(lock);
    lock.release();
  }
  Writer* ForChild() {
    auto* w = new Writer;
    w->held = held;
    return w;
  }

  void Loop() {
    std::unique_lock lock(m);
    for (;;) {
      if (waiting.empty() || held) {
        lock.unlock();
        const Clock::time_point until = Clock::now() + kAwake;
        while (queued.load(std::memory_order_relaxed) == 0 && Clock::now() < until) Relax();
        lock.lock();
        sleeping = true;
        work.wait(lock, [&] { return !waiting.empty() && !held; });
        sleeping = false;
      }
      busy = true;
      WriteHere(lock, Take(waiting.begin()), true);
      busy = false;
      finished.notify_all();
    }
  }
};

Writer& TheWriter() {
  return ProcessWide<Writer>::Get();
}

}  // namespace

bool WriteAll(int fd, const uint8_t* bytes, size_t count, uint64_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t r = pwrite(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (r > 0) {
      done += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
  return true;
}

bool Start(Job& job) {
  Writer& w = TheWriter();
  bool wake = false;
  {
    std::lock_guard lock(w.m);
    if (!w.started) {
      w.started = StartLoop(w);
      if (!w.started) return false;
    }
    job.done.store(false, std::memory_order_relaxed);
    inFlight.fetch_add(1, std::memory_order_relaxed);
    w.waiting.push_back(&job);
    queued.fetch_add(1, std::memory_order_relaxed);
    wake = w.sleeping;
  }
  if (wake) w.work.notify_one();
  return true;
}

bool Await(Job& job) {
  if (Done(job)) return job.complete;
  Writer& w = TheWriter();
  std::unique_lock lock(w.m);
  const auto at = std::find(w.waiting.begin(), w.waiting.end(), &job);
  if (at != w.waiting.end()) {
    // Sooner done here than after the writer has come to it.
    w.WriteHere(lock, w.Take(at), false);
    return job.complete;
  }
  lock.unlock();
  const Clock::time_point until = Clock::now() + kAwake;
  while (!Done(job) && Clock::now() < until) Relax();
  if (!Done(job)) {
    lock.lock();
    w.finished.wait(lock, [&] { return Done(job); });
  }
  return job.complete;
}

void AwaitAll() {
  if (inFlight.load(std::memory_order_acquire) == 0) return;
  Writer& w = TheWriter();
  std::unique_lock lock(w.m);
  w.Drain(lock);
}

void HoldForTests(bool held) {
  Writer& w = TheWriter();
  std::lock_guard lock(w.m);
  w.held = held;
  w.work.notify_one();
}

}  // namespace dos::writer_thread
