// SPDX-License-Identifier: GPL-3.0-or-later
// What a medium opens must be a regular file: a FIFO or a device where an image, a sheet or a
// file a sheet names should be is refused at once, as a usage error naming it, and is never read
// or waited on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/command_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using support::CommandOutcome;

// The run of the command with drive E on `drive`, or status -1 when it is still running after
// a few seconds (it is then killed): a FIFO that is opened for reading waits for a writer that
// never comes.
CommandOutcome RunOrHang(const std::string& cwd, const std::string& drive) {
  const pid_t pid = support::StartCatconv(cwd, {"--drive", "E=" + drive, "E"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return CommandOutcome{};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  CommandOutcome run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  run.err = support::ReadHostFile(cwd + ".err");
  return run;
}

TEST(MediaFiles, AFifoOrADeviceWhereAFileShouldBeIsRefusedWithoutWaiting) {
  support::TempDir work;
  const std::string w = work.Path();
  auto fifo = [&](const std::string& name) {
    ASSERT_EQ(mkfifo((w + "/" + name).c_str(), 0600), 0) << name;
  };
  // A CloneCD or Alcohol sheet stands for its image beside it, which is what is opened.
  work.Write("fifo.ccd", "[CloneCD]\r\nVersion=3\r\n");
  fifo("fifo.img");
  work.Write("zero.ccd", "[CloneCD]\r\nVersion=3\r\n");
  fs::create_symlink("/dev/zero", w + "/zero.img");
  work.Write("zero.mds", "MEDIA DESCRIPTOR");
  fs::create_symlink("/dev/zero", w + "/zero.mdf");
  work.Write("bin.cue",
             "FILE \"bin.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
  fifo("bin.bin");
  work.Write("zero.cue",
             "FILE \"/dev/zero\" BINARY\r\n  TRACK 01 MODE1/2048\r\n    INDEX 01 00:00:00\r\n");
  // The file refused, named after what named it.
  const std::pair<std::string, std::string> cases[] = {
      {"fifo.ccd", "fifo.ccd: its image " + w + "/fifo.img: not a regular file"},
      {"zero.ccd", "zero.ccd: its image " + w + "/zero.img: not a regular file"},
      {"zero.mds", "zero.mds: its image " + w + "/zero.mdf: not a regular file"},
      {"bin.cue", "bin.cue: bin.bin: not a regular file"},
      {"zero.cue", "zero.cue: /dev/zero: not a regular file"},
  };
  for (const auto& [name, reason] : cases) {
    const std::string cwd = w + "/run-" + name;
    fs::create_directories(cwd);
    const CommandOutcome run = RunOrHang(cwd, w + "/" + name);
    EXPECT_EQ(run.status, 2) << name << (run.status == -1 ? ": still waiting" : "\n" + run.err);
    EXPECT_EQ(run.err.rfind("catconv: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

}  // namespace
