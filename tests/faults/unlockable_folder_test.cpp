// SPDX-License-Identifier: GPL-3.0-or-later
// A folder whose file system cannot lock files (a FUSE or network folder) cannot keep other
// runs off the copies: the run goes on as anywhere else, and says so on standard error, naming
// the folder, so that it never passes for a run whose copies were protected.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/command.h"
#include "dos/host/run_locks.h"
#include "workspace.h"

namespace faults {
namespace {

struct Outcome {
  int status = -1;
  std::string err;
};

// The whole command, run in a child of this process whose lock calls all fail with `err`.
Outcome RunWithLocksRefused(const std::vector<std::string>& args, const std::string& dir, int err) {
  const std::string errPath = dir + "/stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int error = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || error < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(error, 2);
    dos::run_locks::RefuseWith(err);
    std::vector<std::string> words = {"catconv"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    _exit(app::Main(static_cast<int>(words.size()), argv.data()));
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  return {WIFEXITED(ws) ? WEXITSTATUS(ws) : -1, ReadHostFile(errPath)};
}

TEST(UnlockableFolder, TheRunSaysItsCopiesWereNotProtected) {
  Workspace ws;
  const Collection& col = ws.collection();
  for (const int err : {EOPNOTSUPP, ENOLCK, EINVAL}) {
    SCOPED_TRACE(strerrorname_np(err));
    Workspace::Case c = ws.NewCase(std::string("unlockable-") + strerrorname_np(err));
    const Outcome r = RunWithLocksRefused(ws.Args(c, {}), c.dir, err);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "catconv: " + c.current +
                         ": its file system cannot lock files, so another catconv run there at "
                         "the same time could have mixed its copies with this run's\n");
    for (size_t k = 0; k < col.catalogues.size(); ++k)
      EXPECT_EQ(ws.Copy(c, k), col.catalogues[k].converted) << "copy " << k;
  }
}

}  // namespace
}  // namespace faults
