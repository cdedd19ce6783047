// SPDX-License-Identifier: GPL-3.0-or-later
// --each: the runs of a shelf, each in a process of its own, a few at once.
#include "app/shelf.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "app/command.h"
#include "app/option_table.h"
#include "dos/message_text.h"
#include "dos/stop_signals.h"

namespace app {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The discs in flight, each in a process group of its own so that a Ctrl-C at the terminal
// reaches the shelf alone, which hands every stop signal on to each of them: the first ends
// their runs as a signal ends a run, a second ends them at once, as it would a single run.
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t inFlight[kJobs.max] = {};

void OnStop(int sig) {
  if (stopSignal == 0) stopSignal = sig;
  for (const sig_atomic_t pid : inFlight) {
    if (pid > 0) kill(static_cast<pid_t>(pid), sig);
  }
}

// The stop signals taken while the shelf runs; a signal ignored from the start stays ignored.
class StopSignalsTaken {
 public:
  StopSignalsTaken() {
    struct sigaction on {};
    on.sa_handler = OnStop;
    sigemptyset(&on.sa_mask);
    on.sa_flags = 0;  // no restart: the wait for a run's end gives way to the signal
    for (size_t k = 0; k < std::size(kStopSignals); ++k) {
      sigaction(kStopSignals[k], nullptr, &before_[k]);
      if (before_[k].sa_handler != SIG_IGN) sigaction(kStopSignals[k], &on, nullptr);
    }
  }
  ~StopSignalsTaken() { Restore(); }
  void Restore() const {
    for (size_t k = 0; k < std::size(kStopSignals); ++k) {
      sigaction(kStopSignals[k], &before_[k], nullptr);
    }
  }

 private:
  struct sigaction before_[std::size(kStopSignals)];
};

// The stop signals held back while it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int sig : kStopSignals) sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  // In a forked process, which ends without returning to where the signals were held.
  static void Release() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int sig : kStopSignals) sigaddset(&stops, sig);
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
  }

 private:
  sigset_t before_;
};

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ReadWhole(FILE* f) {
  std::string bytes;
  std::rewind(f);
  char block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
  return bytes;
}

// The first line of what a run wrote to standard error: its report begins with a line end.
std::string FirstLine(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) return line.substr(start);
  }
  return {};
}

// One disc's run, in the process forked for it; never returns.
[[noreturn]] void RunDisc(const Shelf& shelf, const dos::MachineConfig& shared,
                          const std::string& medium, const std::string& folder, int out, int err,
                          int result, const StopSignalsTaken& signals) {
  setpgid(0, 0);
  signals.Restore();
  SignalsHeld::Release();
  const int input = open("/dev/null", O_RDONLY);
  if (input < 0 || dup2(input, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  dos::MachineConfig config = shared;
  config.drives[shelf.letter] = medium;
  config.drives['C'] = folder;
  config.commandTail = std::string(" ") + shelf.letter;
  const RunOutcome o = RunOnce(std::move(config), true);
  dprintf(result, "%d %d %u\n", o.status, o.signal, o.created);
  std::fflush(nullptr);
  if (o.signal != 0) dos::stop_signals::EndProcess(o.signal);
  _exit(o.status);
}

struct Job {
  size_t item;
  FILE* out;
  FILE* err;
  FILE* result;
};

// A medium's line; a TAB or a line end in a name would split it, so names show their control
// characters as escapes.
std::string Line(const std::string& medium, const std::string& folder, const std::string& copies,
                 const std::string& status) {
  return dos::Visible(medium) + "\t" + dos::Visible(folder) + "\t" + copies + "\t" +
         dos::Visible(status) + "\n";
}

std::string Copies(unsigned n) {
  return std::to_string(n) + (n == 1 ? " catalogue" : " catalogues");
}

// The line of a disc whose process has ended with `wait` status.
std::string Ended(const ShelfItem& item, const std::string& folder, const Job& job, int wait,
                  bool* converted) {
  const std::string result = ReadWhole(job.result);
  const std::string report = FirstLine(ReadWhole(job.err));
  int status = 0, signal = 0;
  unsigned created = 0;
  const bool ran = std::sscanf(result.c_str(), "%d %d %u", &status, &signal, &created) == 3;
  *converted = ran && status == 0 && signal == 0;
  if (*converted) return Line(item.medium, folder, Copies(created), "converted");
  const std::string copies = ran ? Copies(created) : "-";
  if (ran && signal != 0) {
    return Line(item.medium, folder, copies,
                std::string("stopped by ") + dos::stop_signals::Name(signal));
  }
  if (!ran && WIFSIGNALED(wait)) {
    const int sig = WTERMSIG(wait);
    if (stopSignal != 0 && std::find(std::begin(kStopSignals), std::end(kStopSignals), sig) !=
                               std::end(kStopSignals)) {
      return Line(item.medium, folder, copies,
                  std::string("ended by ") + dos::stop_signals::Name(sig));
    }
    return Line(item.medium, folder, copies,
                "crashed (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")");
  }
  const int code = ran ? status : WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return Line(
      item.medium, folder, copies,
      "failed (status " + std::to_string(code) + ")" + (report.empty() ? "" : ": " + report));
}

}  // namespace

int RunShelf(const Shelf& shelf, const dos::MachineConfig& shared) {
  std::error_code ec;
  std::filesystem::create_directories(shelf.out, ec);
  if (ec) {
    std::fprintf(stderr, "catconv: %s: %s\n", dos::Visible(shelf.out).c_str(),
                 dos::HostReason(ec.value()).c_str());
    return 2;
  }
  // Every disc gets the same list; none is an empty one, which exempts nothing.
  const std::string exemptionsPath = shelf.exemptions.value_or(shelf.out + "/malvorin.dat");
  const std::optional<std::string> given = ReadWhole(exemptionsPath);
  if (!given && shelf.exemptions) {
    std::fprintf(stderr, "catconv: %s: %s\n", dos::Visible(exemptionsPath).c_str(),
                 dos::HostReason(errno).c_str());
    return 2;
  }
  const std::string exemptions = given.value_or("");
  const std::vector<ShelfItem> plan = PlanShelf(shelf.media);
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  const size_t jobs = shelf.jobs != 0 ? shelf.jobs : static_cast<size_t>(std::max(1L, processors));

  StopSignalsTaken signals;
  std::vector<std::optional<std::string>> lines(plan.size());
  std::map<pid_t, Job> running;
  size_t next = 0, shown = 0, converted = 0, failed = 0, skipped = 0;
  auto folderOf = [&](const ShelfItem& item) { return shelf.out + "/" + item.folder; };
  auto show = [&] {
    for (; shown < lines.size() && lines[shown]; ++shown) std::fputs(lines[shown]->c_str(), stdout);
    std::fflush(stdout);
  };
  auto start = [&](size_t k) {
    const ShelfItem& item = plan[k];
    const std::string folder = folderOf(item);
    std::error_code made;
    std::filesystem::create_directory(folder, made);
    std::ofstream list(folder + "/malvorin.dat", std::ios::binary | std::ios::trunc);
    if (made || !(list << exemptions) || !list.flush()) {
      ++failed;
      lines[k] = Line(item.medium, folder, "-",
                      "failed: the folder and its malvorin.dat cannot be made: " +
                          dos::HostReason(made ? made.value() : errno));
      return;
    }
    list.close();
    Job job{k, std::tmpfile(), std::tmpfile(), std::tmpfile()};
    std::fflush(nullptr);
    // Held back until the disc is on the list of those in flight, which the handler hands the
    // signal on to.
    const SignalsHeld held;
    const pid_t pid = job.out && job.err && job.result ? fork() : -1;
    if (pid == 0) {
      RunDisc(shelf, shared, item.medium, folder, fileno(job.out), fileno(job.err),
              fileno(job.result), signals);
    }
    if (pid < 0) {
      ++failed;
      lines[k] = Line(item.medium, folder, "-", "failed: no process: " + dos::HostReason(errno));
      for (FILE* f : {job.out, job.err, job.result}) {
        if (f) std::fclose(f);
      }
      return;
    }
    setpgid(pid, pid);
    for (auto& slot : inFlight) {
      if (slot == 0) {
        slot = pid;
        break;
      }
    }
    running.emplace(pid, job);
  };

  while (true) {
    while (stopSignal == 0 && running.size() < jobs && next < plan.size()) {
      const size_t k = next++;
      if (!plan[k].skippedAs.empty()) {
        ++skipped;
        lines[k] = Line(plan[k].medium, "-", "-", "skipped: read with " + plan[k].skippedAs);
      } else {
        start(k);
      }
    }
    show();
    if (running.empty()) break;
    int wait = 0;
    const pid_t pid = waitpid(-1, &wait, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const auto ended = running.find(pid);
    if (ended == running.end()) continue;
    for (auto& slot : inFlight) {
      if (slot == pid) slot = 0;
    }
    const Job job = ended->second;
    running.erase(ended);
    bool good = false;
    lines[job.item] = Ended(plan[job.item], folderOf(plan[job.item]), job, wait, &good);
    ++(good ? converted : failed);
    for (FILE* f : {job.out, job.err, job.result}) std::fclose(f);
  }
  size_t notStarted = 0;
  for (size_t k = next; k < plan.size(); ++k, ++notStarted) {
    lines[k] = Line(plan[k].medium, "-", "-",
                    std::string("not started: the shelf was stopped by ") +
                        dos::stop_signals::Name(stopSignal));
  }
  show();
  std::printf("shelf: %zu media, %zu converted, %zu failed, %zu skipped", plan.size(), converted,
              failed, skipped);
  if (stopSignal != 0) {
    std::printf(", %zu not started: stopped by %s", notStarted,
                dos::stop_signals::Name(stopSignal));
  }
  std::printf("\n");
  std::fflush(stdout);
  if (stopSignal != 0) {
    signals.Restore();
    dos::stop_signals::EndProcess(stopSignal);
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace app
