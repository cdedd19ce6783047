// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/host/held_space.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "dos/host/host_errors.h"
#include "dos/host/process_wide.h"

namespace dos::held_space {
namespace {

struct Job {
  int fd;
  uint64_t heldEnd;
  FileIdentity id;
};

// More files waiting than this are given back at once: each waiting one holds a descriptor.
constexpr size_t kMostWaiting = 8;

// One worker for the process, started with the first file handed over. Never destroyed: a run
// ends with AwaitAll, and the worker may sit waiting when the process exits.
struct Worker {
  std::mutex m;
  std::condition_variable work;
  std::condition_variable done;
  std::vector<Job> waiting;
  FileIdentity current;  // the file being given back, while `busy`
  bool busy = false;
  bool started = false;

  bool Pending(const FileIdentity& id) const {
    if (busy && current == id) return true;
    return std::any_of(waiting.begin(), waiting.end(), [&](const Job& j) { return j.id == id; });
  }

  // The files handed over stay the parent's; the child's copies of their descriptors are
  // closed.
  void BeforeFork() { m.lock(); }
  Worker* ForChild() {
    for (const Job& j : waiting) close(j.fd);
    return new Worker;
  }

  void Loop() {
    std::unique_lock lock(m);
    for (;;) {
      work.wait(lock, [&] { return !waiting.empty(); });
      Job job = std::move(waiting.front());
      waiting.erase(waiting.begin());
      current = job.id;
      busy = true;
      lock.unlock();
      GiveBackNow(job.fd, job.heldEnd);
      close(job.fd);
      lock.lock();
      busy = false;
      current = {};
      done.notify_all();
    }
  }
};

Worker& TheWorker() {
  return ProcessWide<Worker>::Get();
}

}  // namespace

void GiveBackNow(int fd, uint64_t heldEnd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) >= heldEnd) return;
  // ext4 gives it back on a truncation to the size; tmpfs keeps it until it is punched out, as
  // the blocks it still counts for the file then show.
  const off_t size = st.st_size;
  // A truncation that fails leaves the punch below to give the space back; glibc's fortified
  // declaration wants the result looked at, which a cast to void does not do for GCC.
  if (ftruncate(fd, size) != 0) {
  }
  const auto page = static_cast<uint64_t>(st.st_blksize > 0 ? st.st_blksize : 4096);
  const uint64_t whole = (static_cast<uint64_t>(size) + page - 1) / page * page;
  if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_blocks) * 512 > whole) {
    (void)fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, size,
                    static_cast<off_t>(heldEnd - static_cast<uint64_t>(size)));
  }
}

void GiveBackLater(int fd, uint64_t heldEnd, const FileIdentity& id) {
  Worker& w = TheWorker();
  {
    std::lock_guard lock(w.m);
    if (w.waiting.size() < kMostWaiting) {
      // No thread to be had: given back here, as if none were ever started.
      if (!w.started) w.started = StartLoop(w);
      if (w.started) {
        w.waiting.push_back({fd, heldEnd, id});
        w.work.notify_one();
        return;
      }
    }
  }
  GiveBackNow(fd, heldEnd);
  close(fd);
}

void AwaitFile(const FileIdentity& id) {
  if (id.Empty()) return;
  Worker& w = TheWorker();
  std::unique_lock lock(w.m);
  w.done.wait(lock, [&] { return !w.Pending(id); });
}

bool AwaitAll() {
  Worker& w = TheWorker();
  std::unique_lock lock(w.m);
  const bool pending = w.busy || !w.waiting.empty();
  w.done.wait(lock, [&] { return !w.busy && w.waiting.empty(); });
  return pending;
}

bool Reservation::At(int fd, uint64_t position) {
  if (unsupported_) return false;
  if (Holds(position)) return true;
  uint64_t extent = step_;
  while (true) {
    heldEnd_ = std::max(heldEnd_, position + extent);
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(position),
                  static_cast<off_t>(extent)) == 0) {
      if (position != end_) start_ = position;
      end_ = position + extent;
      step_ = std::min<uint64_t>(extent * kGrowth, kMostBytes);
      return true;
    }
    if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) {
      unsupported_ = true;
      return false;
    }
    // Space that other files are giving back is free once they are done: then asked again.
    if (IsDiscFull(errno) && AwaitAll()) continue;
    if (extent == kFirstBytes) return false;
    extent = kFirstBytes;
    step_ = kFirstBytes;
  }
}

void Reservation::HeldByWrite(uint64_t start, uint64_t pageEnd) {
  start_ = start;
  end_ = pageEnd;
  step_ = kFirstBytes * kGrowth;
}

uint64_t Reservation::TakeHeldEnd() {
  const uint64_t held = heldEnd_;
  heldEnd_ = 0;
  return held;
}

}  // namespace dos::held_space
