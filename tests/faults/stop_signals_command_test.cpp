// SPDX-License-Identifier: GPL-3.0-or-later
// Runs of the command ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT, at chosen points. The catalogues
// come through FIFOs that the test fills block by block, so that the signal reaches the run while
// it waits in a read of the test's choosing; the run ends in that read, which is not made, though
// its block comes right after the signal. Each run must end as DOS ends a program: the copies
// completed before whole, the copy being written holding exactly what its writes handed over, no
// space held past any file's end, the trace that of a whole run up to the read and then the
// signal's line, and the command ended by that signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "child_run.h"
#include "report_shape.h"
#include "support/pty.h"
#include "trace_calls.h"
#include "workspace.h"

namespace faults {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::string ProcFile(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool AsleepWithThePipeEmpty(pid_t pid, int fifoFd) {
  int queued = -1;
  if (ioctl(fifoFd, FIONREAD, &queued) != 0 || queued != 0) return false;
  const std::string stat = ProcFile(pid, "stat");
  const size_t state = stat.rfind(')');
  return state != std::string::npos && stat.compare(state, 3, ") S") == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino &&
         sa.st_dev == sb.st_dev;
}

// Whether the process has `path` open.
bool HoldsOpen(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
    if (SameFile(fd.path(), path)) return true;
  }
  return false;
}

// Whether the process sleeps in a read of the FIFO `fifo`, the pipe being empty: the run reads
// a FIFO without waiting and, finding it empty, waits in a poll of it. A process that has just
// taken a block, and was stopped before the read returned, is runnable, not asleep: so the read
// seen is the next one. The wait may still be that for the end of the FIFO before
// (`previous`), which the test gave it: a file the test closes stays open until every copy of
// it is closed, and a child that another thread is starting holds copies until its exec. So the
// FIFO waited on must be known: the process must hold it open and the previous one no longer.
// Where the host shows the process's system call it must be the poll, else the wait channel a
// poll's; where it shows neither, a sleep that lasts is taken for that wait.
bool WaitsInRead(pid_t pid, const std::string& fifo, int fifoFd, const std::string& previous) {
  if (!AsleepWithThePipeEmpty(pid, fifoFd)) return false;
  const std::string shown = ProcFile(pid, "syscall");
  // The kernel shows a sleeping process as running while it cannot look at it (under load, a
  // process that has just gone to sleep may still be on a run queue): asked again next time.
  if (shown.rfind("running", 0) == 0) return false;
  if (!HoldsOpen(pid, fifo) || (!previous.empty() && HoldsOpen(pid, previous))) return false;
  std::istringstream call(shown);
  long number = -1;
  if (call >> number) return number == SYS_ppoll;
  const std::string channel = ProcFile(pid, "wchan");
  if (!channel.empty() && channel != "0") return channel.find("poll") != std::string::npos;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return AsleepWithThePipeEmpty(pid, fifoFd);
}

// Where the signal is sent: while the run waits for block `block` of catalogue `catalogue`
// (counted from 0; the block after the last is the read that meets the end of the file).
struct Point {
  size_t catalogue;
  size_t block;
};

struct FifoRun {
  ChildResult result;
  std::string trace;
  std::vector<std::optional<std::string>> copies;
  std::string problem;  // the feeding went wrong
};

size_t Blocks(const Catalogue& c) {
  return (c.content.size() + 127) / 128;
}

// A run of the collection whose catalogues are FIFOs; with a point, `sig` is sent there.
FifoRun RunFromFifos(const Workspace& ws, const std::string& name, std::optional<Point> at,
                     int sig) {
  const Collection& col = ws.collection();
  Workspace::Case c = ws.NewCase(name);
  const std::string medium = c.dir + "/medium";
  std::filesystem::create_directory(medium);
  WriteHostFile(medium + "/DIR", col.list);
  std::vector<int> fds;
  std::vector<std::string> fifos;
  for (const Catalogue& cat : col.catalogues) {
    fifos.push_back(medium + "/" + cat.source);
    if (mkfifo(fifos.back().c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
    // Read and write: the run's open finds a writer at once, and the read after the last
    // block meets the end when the test closes it.
    fds.push_back(open(fifos.back().c_str(), O_RDWR | O_CLOEXEC));
  }
  StartedRun run = StartCatconv({"--drive", "C=" + c.current, "--drive", "E=" + medium, "--trace",
                                 c.dir + "/trace", "--", "E"},
                                c.dir, 60);
  FifoRun r;
  bool sent = false;
  for (size_t i = 0; i < col.catalogues.size() && !sent && r.problem.empty(); ++i) {
    const std::string& content = col.catalogues[i].content;
    for (size_t j = 0; j <= Blocks(col.catalogues[i]) && !sent; ++j) {
      while (!WaitsInRead(run.pid, fifos[i], fds[i], i > 0 ? fifos[i - 1] : "")) {
        siginfo_t ended{};
        if (Clock::now() > run.deadline ||
            waitid(P_PID, static_cast<id_t>(run.pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0) {
          r.problem = "the run never read block " + std::to_string(j) + " of " + fifos[i];
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      if (!r.problem.empty()) break;
      if (at && at->catalogue == i && at->block == j) {
        kill(run.pid, sig);
        sent = true;
      }
      if (j * 128 < content.size()) {
        const std::string block = content.substr(j * 128, 128);
        if (write(fds[i], block.data(), block.size()) != static_cast<ssize_t>(block.size()))
          throw std::runtime_error("cannot feed the FIFO");
      } else {
        close(fds[i]);
        fds[i] = -1;
      }
    }
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
  r.result = FinishRun(run);
  r.trace = ReadHostFile(c.dir + "/trace");
  for (size_t k = 0; k < col.catalogues.size(); ++k) r.copies.push_back(ws.Copy(c, k));
  for (size_t k = 0; k < col.catalogues.size(); ++k) {
    struct stat st {};
    const std::string path = c.current + "/" + col.catalogues[k].target;
    if (::stat(path.c_str(), &st) == 0 && st.st_blocks * 512 > (st.st_size + 4095) / 4096 * 4096)
      r.problem += " space held past the end of " + path + ";";
  }
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Name(int sig) {
  return std::string("SIG") + sigabbrev_np(sig);
}

std::string SignalLine(int sig) {
  return "-- ended by signal " + std::to_string(sig) + " (" + Name(sig) + ")";
}

// What is wrong with the end of a run from FIFOs signalled at `at`, against a whole run's trace.
std::string WhatIsWrong(const Collection& col, const FifoRun& r, const Point& at, int sig,
                        const std::vector<std::string>& whole) {
  std::ostringstream why;
  why << r.problem;
  if (r.result.signal != sig)
    why << " ended by signal " << r.result.signal << ", status " << r.result.status << ";";
  if (!r.result.err.empty()) why << " standard error [" << r.result.err << "];";
  std::vector<std::string> lines = Lines(r.trace);
  if (lines.empty() || lines.back() != SignalLine(sig)) {
    why << " the trace does not end in the signal's line;";
    return why.str();
  }
  lines.pop_back();
  if (lines.size() >= whole.size() || !std::equal(lines.begin(), lines.end(), whole.begin())) {
    why << " the trace is not that of a whole run up to the signal;";
    return why.str();
  }
  // The call that a whole run makes next is the read that the signal waited in.
  std::string upToTheRead;
  for (size_t k = 0; k <= lines.size(); ++k) upToTheRead += whole[k] + "\n";
  const std::vector<TracedCall> next = TracedCalls(upToTheRead);
  const std::string source = "E:" + col.catalogues[at.catalogue].listed;
  long reads = 0;
  for (const TracedCall& call : next) reads += call.function == 0x3F && call.file == source;
  if (next.back().function != 0x3F || next.back().file != source ||
      reads != static_cast<long>(at.block) + 1)
    why << " the run did not end in read " << at.block + 1 << " of " << source << ";";
  const std::vector<TracedCall> calls = TracedCalls(r.trace);
  for (size_t k = 0; k < col.catalogues.size(); ++k) {
    const std::string& target = col.catalogues[k].listed;
    size_t written = 0;
    for (const TracedCall& call : calls)
      if (call.function == 0x40 && call.file == target && call.result > 0) written += call.result;
    const std::string want = k < at.catalogue ? col.catalogues[k].converted
                                              : col.catalogues[k].converted.substr(0, written);
    if (k > at.catalogue ? r.copies[k].has_value() : r.copies[k].value_or("") != want)
      why << " copy " << k << " holds " << r.copies[k].value_or("(none)").size()
          << " bytes, its writes handed over " << written << ";";
  }
  return why.str();
}

TEST(StopSignal, EndsTheRunInTheReadItWaitsInWithEverythingWritten) {
  Workspace ws;
  const Collection& col = ws.collection();
  const FifoRun good = RunFromFifos(ws, "whole", std::nullopt, 0);
  ASSERT_EQ(good.problem, "");
  ASSERT_EQ(good.result.status, 0) << good.result.err;
  for (size_t k = 0; k < col.catalogues.size(); ++k)
    ASSERT_EQ(good.copies[k], col.catalogues[k].converted);
  const std::vector<std::string> whole = Lines(good.trace);

  // In each catalogue: its first read, its second, one half way, its last block and the read
  // that meets its end; each with every signal.
  std::vector<std::pair<Point, int>> cases;
  for (size_t i = 0; i < col.catalogues.size(); ++i) {
    const size_t n = Blocks(col.catalogues[i]);
    for (const size_t block : {size_t{0}, size_t{1}, n / 2, n - 1, n})
      for (const int sig : kStops) cases.push_back({{i, block}, sig});
  }
  std::mutex mu;
  std::vector<std::string> failures;
  ForEachInParallel(cases.size(), [&](size_t c) {
    const auto [at, sig] = cases[c];
    const std::string name =
        "at" + std::to_string(at.catalogue) + "-" + std::to_string(at.block) + "-" + Name(sig);
    const std::string why = WhatIsWrong(col, RunFromFifos(ws, name, at, sig), at, sig, whole);
    if (!why.empty()) {
      std::lock_guard<std::mutex> lock(mu);
      failures.push_back(name + ":" + why);
    }
  });
  for (const std::string& f : failures) ADD_FAILURE() << f;
  RecordProperty("runs", static_cast<int>(cases.size()));
}

// SIGQUIT ends the run as the others do, and then still dumps the core that the user's limits
// ask for.
TEST(StopSignal, QuitStillDumpsACoreWhereTheLimitsAllowOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer turns the command's cores off";
#endif
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &before), 0);
  if (before.rlim_max != RLIM_INFINITY && before.rlim_max < (rlim_t{1} << 30))
    GTEST_SKIP() << "cores are limited here";
  Workspace ws;
  const Collection& col = ws.collection();
  const std::vector<std::string> whole = Lines(RunFromFifos(ws, "whole", std::nullopt, 0).trace);
  rlimit dumping = before;
  dumping.rlim_cur = before.rlim_max;
  // The core goes into the command's working directory: the scratch folder's, not the tests'.
  const std::filesystem::path testsFolder = std::filesystem::current_path();
  std::filesystem::current_path(ws.NewCase("cores").dir);
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &dumping), 0);
  const Point at{1, 1};
  const FifoRun r = RunFromFifos(ws, "core", at, SIGQUIT);
  setrlimit(RLIMIT_CORE, &before);
  std::filesystem::current_path(testsFolder);
  EXPECT_EQ(WhatIsWrong(col, r, at, SIGQUIT, whole), "");
  EXPECT_TRUE(r.result.core);
}

// A catalogue that is missing, at a terminal: the run asks whether to go on, and is ended
// by the signal while it waits for the key.
TEST(StopSignal, WokenFromTheWaitForAKeyWithTheTerminalRestored) {
  Workspace ws;
  const Collection& col = ws.collection();
  for (const int sig : kStops) {
    SCOPED_TRACE(Name(sig));
    Workspace::Case c = ws.NewCase("question-" + Name(sig));
    const std::string medium = c.dir + "/medium";
    std::filesystem::create_directory(medium);
    WriteHostFile(medium + "/DIR", "A.DIR\r\nMISSING.DIR\r\nC.DIR\r\n");
    WriteHostFile(medium + "/A.DIR", col.catalogues[0].content);
    WriteHostFile(medium + "/C.DIR", col.catalogues[2].content);
    const std::string trace = c.dir + "/trace";
    support::PtyChild child(std::vector<std::string>{CatconvBinary(), "--drive", "C=" + c.current,
                                                     "--drive", "E=" + medium, "--trace", trace,
                                                     "--", "E"});
    ASSERT_NE(child.ReadUntil("Continue ? (Y/N) ").find("Continue ? (Y/N) "), std::string::npos);
    ASSERT_TRUE(child.WaitForRawMode());
    kill(child.Pid(), sig);
    child.Wait();
    EXPECT_EQ(child.Signal(), sig);
    EXPECT_EQ(child.Output().find("^C"), std::string::npos) << child.Output();
    const termios now = child.Mode();
    EXPECT_EQ(now.c_lflag, child.InitialMode().c_lflag);
    EXPECT_EQ(now.c_iflag, child.InitialMode().c_iflag);
    EXPECT_EQ(now.c_cc[VMIN], child.InitialMode().c_cc[VMIN]);
    const std::vector<std::string> lines = Lines(ReadHostFile(trace));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), SignalLine(sig));
    // The question was the last call made; the wait for its answer, ended, has no line.
    EXPECT_EQ(lines[lines.size() - 2].rfind("4000 handle 2,", 0), 0u) << lines[lines.size() - 2];
    EXPECT_EQ(ws.Copy(c, 0), col.catalogues[0].converted);
    EXPECT_FALSE(ws.Copy(c, 2));
    struct stat st {};
    ASSERT_EQ(::stat((c.current + "/A.DIR").c_str(), &st), 0);
    EXPECT_LE(st.st_blocks * 512, (st.st_size + 4095) / 4096 * 4096);
  }
}

// Standard output or error a pipe whose reader went away: the write fails with a write fault
// of that handle, and the run goes on as after any refused write there (here: to its fatal
// end with status 255), instead of dying of SIGPIPE.
TEST(BrokenPipe, IsAWriteFaultOfThatHandle) {
  Workspace ws;
  for (const int handle : {1, 2}) {
    SCOPED_TRACE("handle " + std::to_string(handle));
    Workspace::Case c = ws.NewCase("pipe" + std::to_string(handle));
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    // Words that the program says it ignores on standard output; a list that names a
    // catalogue the medium lacks, for a report on standard error.
    const std::vector<std::string> words =
        handle == 1 ? std::vector<std::string>{"E", "x"} : std::vector<std::string>{"Q"};
    std::vector<std::string> args = ws.Args(c, {"--trace", c.dir + "/trace"}, words);
    StartedRun run =
        StartCatconv(args, c.dir, 60, handle == 1 ? fds[1] : -1, handle == 2 ? fds[1] : -1);
    close(fds[1]);
    const ChildResult r = FinishRun(run);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 255);
    // The write that met the closed pipe failed with a write fault.
    bool fault = false;
    const std::string head = "4000 handle " + std::to_string(handle) + ", ";
    for (const std::string& line : Lines(ReadHostFile(c.dir + "/trace")))
      fault |= line.rfind(head, 0) == 0 && line.size() > 11 &&
               line.compare(line.size() - 11, 11, "-> error 29") == 0;
    EXPECT_TRUE(fault);
    if (handle == 1) {
      ParseResult p = ParseReports(r.err);
      ASSERT_TRUE(p.ok()) << p.error;
      ASSERT_EQ(p.reports.size(), 1u) << r.err;
      EXPECT_EQ(p.reports[0].dosFunction, 0x40);
      EXPECT_EQ(p.reports[0].dosCode, 29);
      for (size_t k = 0; k < ws.collection().catalogues.size(); ++k)
        EXPECT_EQ(ws.Copy(c, k), ws.collection().catalogues[k].converted) << "copy " << k;
    }
  }
}

}  // namespace
}  // namespace faults
