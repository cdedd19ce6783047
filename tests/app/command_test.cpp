// The command as a user runs it: usage errors end it at once with one line and status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace {

struct Result {
  int status;
  std::string out, err;
};

Result RunCommand(const std::string& args, const support::TempDir& dir) {
  const std::string cmd =
      "cd '" + dir.Path() + "' && '" CATCONV_BINARY "' " + args + " >out.txt 2>err.txt </dev/null";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.Read("out.txt"), dir.Read("err.txt")};
}

// The first line that a host command writes.
std::string HostLine(const std::string& command, const support::TempDir& dir) {
  const std::string cmd = "cd '" + dir.Path() + "' && " + command + " >host.txt";
  if (std::system(cmd.c_str()) != 0) return "(" + command + " failed)";
  const std::string out = dir.Read("host.txt");
  return out.substr(0, out.find('\n'));
}

TEST(Command, UsageErrorIsOneLineAndNothingRuns) {
  support::TempDir dir;
  for (const char* args : {"--memory 1 --trace t.txt E", "--trace t.txt --bogus E",
                           "--trace t.txt --drive E=nowhere E", "--trace t.txt --tail X E"}) {
    SCOPED_TRACE(args);
    const Result r = RunCommand(args, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.rfind("catconv: ", 0), 0u);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
    EXPECT_FALSE(dir.Exists("t.txt"));
  }
}

TEST(Command, TraceFileThatCannotBeWritten) {
  support::TempDir dir;
  const Result r = RunCommand("--trace nodir/t.txt E", dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("catconv: ", 0), 0u);
}

TEST(Command, HelpAndVersion) {
  support::TempDir dir;
  Result r = RunCommand("--help", dir);
  EXPECT_EQ(r.status, 0);
  for (const char* word : {"--drive", "--read-only", "--free", "--dos-version", "--memory",
                           "--trace", "--fail", "--tail", "Exit status"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
  // The version, then the libraries that read images with the versions loaded at run time,
  // which on the machine that built the command are those its packages declare.
  const std::string cdio = HostLine("pkg-config --modversion libcdio", dir);
  const std::string isofs = HostLine("pkg-config --modversion libisofs-1", dir);
  r = RunCommand("--version", dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "catconv " CATCONV_VERSION "\nimages: libcdio " + cdio + ", libisofs " + isofs + "\n");
}

}  // namespace
