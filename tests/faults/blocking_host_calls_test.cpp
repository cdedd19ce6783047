// SPDX-License-Identifier: GPL-3.0-or-later
// Host calls that could wait for ever: a FIFO named like a copy is no file to create (error 5)
// and takes none of the copy's bytes; a write into a pipe that nobody reads, and a read of a
// FIFO that nobody writes, are ended by a stop signal as every other call is, with what was
// written kept; a trace that is a FIFO nobody reads is refused before the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "child_run.h"
#include "report_shape.h"
#include "trace_calls.h"
#include "workspace.h"

namespace faults {
namespace {

using Clock = std::chrono::steady_clock;

bool Ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

bool Asleep(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::ostringstream s;
  s << in.rdbuf();
  const std::string stat = s.str();
  const size_t state = stat.rfind(')');
  return state != std::string::npos && stat.compare(state, 3, ") S") == 0;
}

// Waits up to `seconds` for `done`; false when the time ran out.
template <typename Done>
bool WaitFor(int seconds, Done done) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(BlockingHostCalls, AFifoNamedLikeACopyIsNoFileToCreate) {
  Workspace ws;
  const Collection& col = ws.collection();
  Workspace::Case c = ws.NewCase("fifo-copy");
  const std::string medium = c.dir + "/medium";
  std::filesystem::create_directory(medium);
  WriteCollection(col, medium, c.current);
  // More than a pipe holds, so that a FIFO taken for the copy fills and its writer waits.
  std::string big;
  while (big.size() <= 64 * 1024) big += col.catalogues[0].content;
  WriteHostFile(medium + "/" + col.catalogues[0].source, big);
  const std::string fifo = c.current + "/" + col.catalogues[0].target;
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader of the test's own, so that whatever the run put into the FIFO stays to be seen.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  StartedRun run =
      StartCatconv({"--drive", "C=" + c.current, "--drive", "E=" + medium, "--", "E"}, c.dir, 60);
  if (!WaitFor(10, [&] { return Ended(run.pid); })) {
    kill(run.pid, SIGTERM);
    EXPECT_TRUE(WaitFor(10, [&] { return Ended(run.pid); })) << "SIGTERM did not end the run";
    run.deadline = Clock::now();
  }
  const ChildResult r = FinishRun(run);
  int queued = -1;
  EXPECT_EQ(ioctl(reader, FIONREAD, &queued), 0);
  EXPECT_EQ(queued, 0) << "bytes went into the FIFO";
  // A reader that opened before any writer sees a hang-up once one has come and gone: the run
  // never opened the FIFO at all.
  pollfd seen{reader, POLLIN, 0};
  EXPECT_EQ(poll(&seen, 1, 0), 0) << "the run opened the FIFO, events " << seen.revents;
  close(reader);
  EXPECT_EQ(r.status, 255) << r.err;
  ParseResult p = ParseReports(r.err);
  ASSERT_TRUE(p.ok()) << p.error;
  ASSERT_GE(p.reports.size(), 1u) << r.err;
  EXPECT_EQ(p.reports[0].dosFunction, 0x3C);
  EXPECT_EQ(p.reports[0].dosCode, 5);
}

// Standard output is a pipe already full that nobody reads: the write of the run's output, made
// as its files close after every copy is complete, waits until SIGTERM ends it.
TEST(BlockingHostCalls, AStopSignalEndsAWriteThatWaits) {
  Workspace ws;
  const Collection& col = ws.collection();
  Workspace::Case c = ws.NewCase("full-pipe");
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string filler(4096, 'f');
  while (write(pipeFds[1], filler.data(), filler.size()) > 0) {
  }
  ASSERT_EQ(fcntl(pipeFds[1], F_SETFL, 0), 0);  // the run's writes wait
  StartedRun run = StartCatconv(ws.Args(c, {}, {"E", "x"}), c.dir, 60, pipeFds[1]);
  close(pipeFds[1]);
  const bool waiting = WaitFor(20, [&] {
    if (Ended(run.pid) || !Asleep(run.pid)) return false;
    for (size_t k = 0; k < col.catalogues.size(); ++k)
      if (ws.Copy(c, k) != col.catalogues[k].converted) return false;
    return true;
  });
  EXPECT_TRUE(waiting) << "the run never waited with its copies complete";
  kill(run.pid, SIGTERM);
  EXPECT_TRUE(WaitFor(10, [&] { return Ended(run.pid); })) << "SIGTERM did not end the run";
  run.deadline = Clock::now();
  const ChildResult r = FinishRun(run);
  close(pipeFds[0]);
  EXPECT_EQ(r.signal, SIGTERM) << "status " << r.status << " " << r.err;
  for (size_t k = 0; k < col.catalogues.size(); ++k)
    EXPECT_EQ(ws.Copy(c, k), col.catalogues[k].converted) << "copy " << k;
}

// A catalogue that is a FIFO whose writer holds it open and writes nothing: the run waits in
// its first read until SIGTERM ends it there, with the copy before it whole, the FIFO's copy
// holding nothing (none of its writes was made) and the trace ending in the signal's line.
TEST(BlockingHostCalls, AStopSignalEndsAReadThatWaits) {
  Workspace ws;
  const Collection& col = ws.collection();
  ASSERT_GE(col.catalogues.size(), 3u);
  Workspace::Case c = ws.NewCase("silent-fifo");
  const std::string medium = c.dir + "/medium";
  std::filesystem::create_directory(medium);
  WriteCollection(col, medium, c.current);
  const std::string fifo = medium + "/" + col.catalogues[1].source;
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string trace = c.dir + "/trace";
  StartedRun run = StartCatconv(
      {"--drive", "C=" + c.current, "--drive", "E=" + medium, "--trace", trace, "--", "E"}, c.dir,
      60);
  const bool waiting = WaitFor(20, [&] {
    return !Ended(run.pid) && Asleep(run.pid) && ws.Copy(c, 0) == col.catalogues[0].converted;
  });
  EXPECT_TRUE(waiting) << "the run never waited with its first copy complete";
  kill(run.pid, SIGTERM);
  EXPECT_TRUE(WaitFor(10, [&] { return Ended(run.pid); })) << "SIGTERM did not end the run";
  run.deadline = Clock::now();
  const ChildResult r = FinishRun(run);
  close(writer);
  EXPECT_EQ(r.signal, SIGTERM) << "status " << r.status << " " << r.err;
  EXPECT_EQ(ws.Copy(c, 0), col.catalogues[0].converted);
  EXPECT_EQ(ws.Copy(c, 1).value_or("(none)"), "");
  EXPECT_FALSE(ws.Copy(c, 2));
  const std::string lines = ReadHostFile(trace);
  const std::string last = "\n-- ended by signal 15 (SIGTERM)\n";
  ASSERT_GE(lines.size(), last.size());
  EXPECT_EQ(lines.substr(lines.size() - last.size()), last) << lines;
  // The read that waited was not made: it has no line.
  for (const TracedCall& call : TracedCalls(lines))
    EXPECT_FALSE(call.function == 0x3F && call.file == "E:" + col.catalogues[1].listed) << lines;
}

// --trace naming a FIFO: with nobody reading it, a usage error at once, as for any trace that
// cannot be written, instead of an open that waits for a reader; with a reader, the trace is
// written to it.
TEST(BlockingHostCalls, ATraceThatIsAFifoNeedsAReader) {
  Workspace ws;
  for (const bool read : {false, true}) {
    SCOPED_TRACE(read ? "read" : "not read");
    Workspace::Case c = ws.NewCase(read ? "trace-read" : "trace-unread");
    const std::string fifo = c.dir + "/trace";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader;
    if (read) {
      const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      // Until the run's writer has come and gone: poll sees no end before a writer came.
      reader = std::thread([fd, &got] {
        char buf[4096];
        for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 10000) > 0;) {
          const ssize_t n = ::read(fd, buf, sizeof buf);
          if (n == 0) break;
          if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
        close(fd);
      });
    }
    StartedRun run = StartCatconv(ws.Args(c, {"--trace", fifo}), c.dir, 20);
    const bool ended = WaitFor(10, [&] { return Ended(run.pid); });
    EXPECT_TRUE(ended) << "the run waited";
    if (!ended) run.deadline = Clock::now();
    const ChildResult r = FinishRun(run);
    if (reader.joinable()) reader.join();
    if (read) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      const std::string end = "\n4C00 exit code 0\n";
      ASSERT_GE(got.size(), end.size());
      EXPECT_EQ(got.substr(got.size() - end.size()), end);
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "catconv: trace file " + fifo + ": a FIFO that nobody reads\n");
    }
  }
}

}  // namespace
}  // namespace faults
