// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thread that writes host files' full buffers back while the program goes on filling the
// next ones: a write-back costs the program a hand-over instead of the host's copy.
//
// A file waits for its write-backs in flight before anything can look at the file as the host
// holds it (a read, a second handle, a truncation, the close, the end of a run), so that the
// program and every other handle see the file as if each write-back had been made at once. One
// thread for the process, started with the first write-back handed over: a run that fills no
// buffer starts none. It takes no signals. A fork waits for every write-back in flight, and
// the child starts a thread of its own when it needs one.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace dos::writer_thread {

// `count` bytes at `bytes`, to be written to `fd` at `offset`. They are the writer's, and the
// job's fields stay as they are, until Await has answered.
struct Job {
  int fd = -1;
  const uint8_t* bytes = nullptr;
  size_t count = 0;
  uint64_t offset = 0;
  std::atomic<bool> done{true};
  bool complete = false;  // every byte written; once done
};

// Writes all `count` bytes at `offset`, going on after short counts; false when the host took
// fewer.
bool WriteAll(int fd, const uint8_t* bytes, size_t count, uint64_t offset);

// Hands the job over; false when no thread can be had, the job then neither started nor done.
bool Start(Job& job);

// Whether the job has been done, without waiting.
inline bool Done(const Job& job) {
  return job.done.load(std::memory_order_acquire);
}

// Returns when the job is done, doing it here if the writer has not begun it; true when every
// byte was written.
bool Await(Job& job);

// Returns when no job is left.
void AwaitAll();

// Tests: while held, the writer leaves its jobs to whoever awaits them, so that a file looked
// at before its write-back was awaited is found without its bytes, every time.
void HoldForTests(bool held);

}  // namespace dos::writer_thread
