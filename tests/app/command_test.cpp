// The command as a user runs it: usage errors end it at once with one line and status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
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
  // The version, then the libraries that read images with the versions loaded at run time.
  r = RunCommand("--version", dir);
  EXPECT_EQ(r.status, 0);
  const std::string first = "catconv " CATCONV_VERSION "\n", second = "images: libcdio ";
  ASSERT_EQ(r.out.rfind(first + second, 0), 0u) << r.out;
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(r.out[first.size() + second.size()])));
  EXPECT_EQ(r.out.substr(r.out.size() - 14), " (libiso9660)\n") << r.out;
}

}  // namespace
