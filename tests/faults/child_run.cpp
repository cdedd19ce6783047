// SPDX-License-Identifier: GPL-3.0-or-later
#include "child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "collection.h"
#include "support/pty.h"

extern char** environ;

namespace faults {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> Argv(const std::vector<std::string>& args, std::string& binary) {
  std::vector<char*> argv;
  argv.push_back(binary.data());
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Waits for the child, killing it at the deadline.
void Reap(pid_t pid, Clock::time_point deadline, ChildResult& r) {
  int ws = 0;
  for (;;) {
    pid_t got = ::waitpid(pid, &ws, WNOHANG);
    if (got == pid) break;
    if (got < 0) throw std::runtime_error("waitpid failed");
    if (Clock::now() > deadline && !r.timedOut) {
      r.timedOut = true;
      ::kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  if (WIFSIGNALED(ws)) r.signal = WTERMSIG(ws);
  r.core = WIFSIGNALED(ws) && WCOREDUMP(ws);
}

// The child starts with the stop signals and SIGPIPE acting by default and none blocked,
// whatever the test runner left them as.
StartedRun Start(const std::string& program, const std::vector<std::string>& args,
                 const std::string& dir, int timeoutSeconds, const std::string& stdoutPath,
                 int stdoutFd, int stderrFd, const std::string& stdinPath = "") {
  std::string binary = program;
  StartedRun run;
  const std::string in = stdinPath.empty() ? dir + "/stdin" : stdinPath;
  run.out = stdoutPath.empty() ? dir + "/stdout" : stdoutPath;
  run.err = dir + "/stderr";
  if (stdinPath.empty()) WriteHostFile(in, "");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  if (stderrFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv = Argv(args, binary);
  int rc = ::posix_spawnp(&run.pid, binary.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("cannot start " + binary);
  if (stdoutFd >= 0 || !stdoutPath.empty()) run.out.clear();
  if (stderrFd >= 0) run.err.clear();
  run.deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  return run;
}

ChildResult Spawn(const std::string& program, const std::vector<std::string>& args,
                  const std::string& dir, int timeoutSeconds, const std::string& stdoutPath,
                  const std::string& stdinPath = "") {
  return FinishRun(Start(program, args, dir, timeoutSeconds, stdoutPath, -1, -1, stdinPath));
}

}  // namespace

std::string CatconvBinary() {
  return CATCONV_BINARY;
}

ChildResult RunCatconv(const std::vector<std::string>& args, const std::string& dir,
                       int timeoutSeconds, const std::string& stdoutPath,
                       const std::string& stdinPath) {
  return Spawn(CatconvBinary(), args, dir, timeoutSeconds, stdoutPath, stdinPath);
}

StartedRun StartCatconv(const std::vector<std::string>& args, const std::string& dir,
                        int timeoutSeconds, int stdoutFd, int stderrFd) {
  return Start(CatconvBinary(), args, dir, timeoutSeconds, "", stdoutFd, stderrFd);
}

ChildResult FinishRun(const StartedRun& run) {
  ChildResult r;
  Reap(run.pid, run.deadline, r);
  if (!run.out.empty()) r.out = ReadHostFile(run.out);
  if (!run.err.empty()) r.err = ReadHostFile(run.err);
  return r;
}

ChildResult RunHostProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::string& dir, int timeoutSeconds) {
  return Spawn(program, args, dir, timeoutSeconds, "");
}

ChildResult RunCatconvOnTerminal(const std::vector<std::string>& args, int timeoutSeconds) {
  // The command sets the terminal's mode itself.
  support::Pty terminal(false);
  const int master = terminal.Master(), slave = terminal.Slave();
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::string binary = CatconvBinary();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, slave, 0);
  posix_spawn_file_actions_adddup2(&actions, slave, 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> argv = Argv(args, binary);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  terminal.CloseSlave();
  ::close(errPipe[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + binary);

  ChildResult r;
  auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  const std::string question = "Continue ? (Y/N) ";
  size_t seen = 0;
  size_t errAtAnswer = 0;
  auto answeredAt = Clock::now();
  bool errOpen = true;
  while (errOpen && Clock::now() < deadline) {
    pollfd fds[2] = {{errPipe[0], POLLIN, 0}, {master, POLLIN, 0}};
    ::poll(fds, 2, 50);
    char buf[4096];
    if (fds[0].revents) {
      ssize_t n = ::read(errPipe[0], buf, sizeof buf);
      if (n <= 0)
        errOpen = false;
      else
        r.err.append(buf, static_cast<size_t>(n));
    }
    if (fds[1].revents & POLLIN) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) r.out.append(buf, static_cast<size_t>(n));
    }
    bool answer = false;
    for (size_t at; (at = r.err.find(question, seen)) != std::string::npos;) {
      seen = at + question.size();
      ++r.questions;
      answer = true;
    }
    // The answer is taken once the key is read; a key typed before the terminal was switched
    // to single keys may be lost with its flush, so it is typed again while nothing follows.
    if (!answer && r.questions > 0 && r.err.size() == errAtAnswer &&
        Clock::now() - answeredAt > std::chrono::milliseconds(500))
      answer = true;
    if (answer) {
      if (::write(master, "Y", 1) != 1) throw std::runtime_error("cannot answer");
      errAtAnswer = r.err.size();
      answeredAt = Clock::now();
    }
  }
  Reap(pid, deadline, r);
  ::close(errPipe[0]);
  return r;
}

void ForEachInParallel(size_t count, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < count;) job(i);
    });
  for (std::thread& t : pool) t.join();
}

}  // namespace faults
