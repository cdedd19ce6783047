// SPDX-License-Identifier: GPL-3.0-or-later
// A host that takes a write only in part or refuses it: a limit on the size of the files the
// process writes (ulimit -f), with SIGXFSZ ignored as a shell's `ulimit -f` leaves the command
// when it traps the signal. DOS gives a write cut short as a short count, and a write-behind
// that the host refuses at the close as that close's error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "support/layer_fixture.h"

namespace dostest {
namespace {

// The limit holds while the object lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    struct rlimit limit = before_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &signalBefore_);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    sigaction(SIGXFSZ, &signalBefore_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit before_ {};
  struct sigaction signalBefore_ {};
};

using FileSizeLimitTest = LayerTest;

TEST_F(FileSizeLimitTest, AStandardOutputWriteTheHostTakesInPartIsAShortCount) {
  const std::string before(4090, 'a');
  dir.Write("OUT", before);
  dos::MachineConfig c = config;
  c.hostStdin = open("/dev/null", O_RDONLY);
  c.hostStderr = open("/dev/null", O_WRONLY);
  c.hostStdout = open(dir.Path("OUT").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(c.hostStdout, 0);
  {
    const FileSizeLimit limit(4096);
    dos::Machine m(c);
    m.Run(support::kTestImage, [&](const dos::EntryState& e) {
      support::DosCalls dos(m, e);
      EXPECT_OK(dos.Write(1, std::string(100, 'b')), 6);
    });
  }
  for (const int fd : {c.hostStdin, c.hostStdout, c.hostStderr}) close(fd);
  EXPECT_EQ(dir.Read("OUT"), before + "bbbbbb");
}

TEST_F(FileSizeLimitTest, ACloseWhoseWriteBehindTheHostRefusesReportsIt) {
  std::string data(12000, 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  Run([&](support::DosCalls& dos) {
    const dos::Registers created = dos.Create("E:COPY");
    ASSERT_FALSE(created.carry);
    const FileSizeLimit limit(10000);
    for (size_t at = 0; at < data.size(); at += 3000) dos.Write(created.ax, data.substr(at, 3000));
    EXPECT_DOS_ERROR(dos.Close(created.ax), 29);
  });
  // What the host took is the start of what was written, and nothing else.
  const std::string kept = dir.Read("COPY");
  EXPECT_LE(kept.size(), 10000u);
  EXPECT_EQ(kept, data.substr(0, kept.size()));
}

}  // namespace
}  // namespace dostest
