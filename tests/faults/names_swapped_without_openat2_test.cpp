// SPDX-License-Identifier: GPL-3.0-or-later
// The command where openat2 is refused (a seccomp sandbox answering EPERM, as some container
// runtimes do): another program swaps the folder on the way of the copy's name, and of the
// catalogue's, for links that lead out of the drive, again and again, while the command runs
// 200 times. No copy is ever made outside, and no catalogue from outside is ever read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <set>
#include <thread>

#include "child_run.h"
#include "collection.h"
#include "support/temp_dir.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

// Runs the command with openat2 refused; its exit status, or -1.
int RunWithoutOpenat2(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> all = {CatconvBinary()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  const std::string out = dir + "/out", err = dir + "/err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(NamesSwappedWithoutOpenat2, NoCopyOrCatalogueLeavesItsDrive) {
  support::TempDir dir("faults");
  const std::string outside = dir.Path("outside"), medium = dir.Path("medium"),
                    current = dir.Path("current");
  for (const std::string& d : {outside, medium, current}) fs::create_directories(d + "/SUB");
  WriteHostFile(outside + "/SUB/X.DIR", "1 \\OUTSIDE\r\n");
  WriteHostFile(outside + "/X.DIR", "1 \\OUTSIDE\r\n");
  WriteHostFile(medium + "/DIR", "SUB\\X.DIR\r\n");
  WriteHostFile(medium + "/SUB/X.DIR", "1 \\INSIDE\r\n");
  WriteHostFile(current + "/malvorin.dat", "7\r\n");
  // In each drive one link of each kind: an absolute one, and one that climbs out through "..".
  for (const std::string& d : {medium, current}) {
    ASSERT_EQ(symlink(outside.c_str(), (d + "/ABSOLUTE").c_str()), 0);
    ASSERT_EQ(symlink("../outside", (d + "/CLIMBING").c_str()), 0);
  }
  // The copies' folder under whatever name the swaps give it, and the whole of a copy.
  const int folder = open((current + "/SUB").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const auto takeCopy = [folder] {
    std::string bytes;
    const int fd = openat(folder, "X.DIR", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string("(none)");
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    close(fd);
    unlinkat(folder, "X.DIR", 0);
    return bytes;
  };
  std::atomic<bool> done{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    for (long i = 0; !done; ++i) {
      for (const std::string& d : {medium, current}) {
        const std::string sub = d + "/SUB", link = d + (i % 2 == 0 ? "/ABSOLUTE" : "/CLIMBING");
        if (renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) != 0) return;
        renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      }
      ++swaps;
    }
  });
  int converted = 0, refused = 0;
  for (int run = 0; run < 200; ++run) {
    const int status = RunWithoutOpenat2(
        {"--drive", "C=" + current, "--drive", "E=" + medium, "--", "E"}, dir.Path());
    ASSERT_NE(status, 126) << "no seccomp filter here";
    (status == 0 ? converted : refused)++;
    // A run that met a link on the way stops; one that did not converts the catalogue inside.
    const std::string copy = takeCopy();
    EXPECT_TRUE(copy == "(none)" || copy.empty() || copy == "1\tE:\\INSIDE\r\n") << copy;
    ASSERT_EQ(ReadHostFile(outside + "/SUB/X.DIR"), "1 \\OUTSIDE\r\n");
  }
  done = true;
  swapper.join();
  close(folder);
  RecordProperty("converted", converted);
  RecordProperty("refused", refused);
  EXPECT_GT(swaps, 0);
  EXPECT_GT(converted, 0);
  EXPECT_EQ(ReadHostFile(outside + "/SUB/X.DIR"), "1 \\OUTSIDE\r\n");
  EXPECT_EQ(ReadHostFile(outside + "/X.DIR"), "1 \\OUTSIDE\r\n");
  std::set<std::string> around;
  for (const auto& e : fs::recursive_directory_iterator(outside))
    around.insert(fs::relative(e.path(), outside));
  EXPECT_EQ(around, (std::set<std::string>{"SUB", "SUB/X.DIR", "X.DIR"}));
}

}  // namespace
}  // namespace faults
