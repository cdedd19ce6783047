#pragma once
// A thread of the machine's own that reads ahead and writes behind for its host files, so that
// the host's system calls run while the program goes on converting, as a disc cache did.
//
// A file hands over one job at a time and collects it before it touches the host again, so the
// host sees every file's reads and writes in the program's order. The worker only moves bytes
// between a buffer and the host; what a result means to DOS is decided by the file.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace dos {

class HostWorker {
 public:
  struct Job {
    enum class Kind : uint8_t { kRead, kWrite };
    Kind kind = Kind::kRead;
    int fd = -1;
    uint8_t* data = nullptr;
    size_t bytes = 0;
    uint64_t at = 0;  // the file position of data[0]
    // Set by the worker before it marks the job done. A read: what one pread answered (-1 on
    // an error). A write: the bytes the host took before it stopped.
    long long done = 0;
    int error = 0;  // errno of the failure; 0 when none
    // Flipped by the worker, with release, once the results above are in place. The file
    // checks it without a lock; only a file that must wait for the job takes the lock.
    std::atomic<bool> finished{true};
  };

  HostWorker() = default;
  ~HostWorker();
  HostWorker(const HostWorker&) = delete;
  HostWorker& operator=(const HostWorker&) = delete;

  // Queues a finished (idle) job; the thread is started on the first one.
  void Submit(Job& job);
  // Returns once the job is finished; at once when it already is.
  void Wait(Job& job);
  // Finishes what is queued and joins the thread; the next Submit starts a new one. Called at
  // the end of a run, when every file is closed and nothing is queued any more.
  void Stop();

 private:
  void Loop();
  static void Perform(Job& job);

  std::mutex mutex_;
  std::condition_variable wake_;      // the worker: a job was queued, or it is to stop
  std::condition_variable finished_;  // a file waiting: a job finished
  std::deque<Job*> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace dos
