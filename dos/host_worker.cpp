#include "dos/host_worker.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace dos {

HostWorker::~HostWorker() {
  Stop();
}

void HostWorker::Submit(Job& job) {
  job.finished.store(false, std::memory_order_relaxed);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(&job);
  }
  if (!thread_.joinable()) {
    // Signals stay with the thread that runs the program (a break at the console): the worker
    // starts with all of them blocked.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
      // The host has no thread to give: the job is done here and now, as without a worker.
      const std::lock_guard<std::mutex> lock(mutex_);
      queue_.clear();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!thread_.joinable()) {
      Perform(job);
      job.finished.store(true, std::memory_order_release);
      return;
    }
  }
  wake_.notify_one();
}

void HostWorker::Wait(Job& job) {
  if (job.finished.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return job.finished.load(std::memory_order_acquire); });
}

void HostWorker::Stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  stopping_ = false;
}

void HostWorker::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with nothing left to do
    Job* job = queue_.front();
    queue_.pop_front();
    lock.unlock();
    Perform(*job);
    lock.lock();
    // Marked under the lock, so that a file that found it unfinished is sure to be woken; the
    // job is not touched after this, as its file may go on (and away) at once.
    job->finished.store(true, std::memory_order_release);
    finished_.notify_all();
  }
}

void HostWorker::Perform(Job& job) {
  job.done = 0;
  job.error = 0;
  if (job.kind == Job::Kind::kRead) {
    while (true) {
      const ssize_t r = pread(job.fd, job.data, job.bytes, static_cast<off_t>(job.at));
      if (r < 0 && errno == EINTR) continue;
      job.done = r;
      if (r < 0) job.error = errno;
      return;
    }
  }
  size_t done = 0;
  while (done < job.bytes) {
    const ssize_t r =
        pwrite(job.fd, job.data + done, job.bytes - done, static_cast<off_t>(job.at + done));
    if (r > 0) {
      done += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    job.error = r < 0 ? errno : ENOSPC;
    break;
  }
  job.done = static_cast<long long>(done);
}

}  // namespace dos
