// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/command_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "support/temp_dir.h"

namespace support {

namespace fs = std::filesystem;

std::ostream& operator<<(std::ostream& os, const CommandOutcome& r) {
  os << "status " << r.status << "\nout: " << r.out << "\nerr: " << r.err << "\nfiles:";
  for (const auto& [name, bytes] : r.files) os << " " << name << " (" << bytes.size() << ")";
  return os;
}

pid_t StartCatconv(const std::string& cwd, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment) {
  const std::string outPath = cwd + ".out", errPath = cwd + ".err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> argv{const_cast<char*>(CATCONV_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(CATCONV_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

CommandOutcome FinishCatconv(pid_t pid, const std::string& cwd) {
  CommandOutcome run;
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  run.out = ReadHostFile(cwd + ".out");
  run.err = ReadHostFile(cwd + ".err");
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(cwd)) {
    if (e.is_regular_file())
      run.files[fs::relative(e.path(), cwd).string()] = ReadHostFile(e.path());
  }
  return run;
}

int FirstCallWith(const std::string& trace, const std::string& function, const std::string& text) {
  int calls = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(function, 0) != 0) continue;
    ++calls;
    if (line.find(text) != std::string::npos) return calls;
  }
  return 0;
}

}  // namespace support
