// SPDX-License-Identifier: GPL-3.0-or-later
// The command as a user runs it: usage errors end it at once with one line and status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "dos/code_page.h"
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

// Options typed after the drive letter are options; after "--" they are words for the program.
TEST(Command, OptionsAmongTheWords) {
  support::TempDir dir;
  dir.MakeDir("SUB");
  dir.Write("malvorin.dat", "7\r\n");
  const std::string drive = "--drive E=" CATCONV_SOURCE_DIR "/examples/collection";
  Result r = RunCommand(drive + " E --trace calls.txt", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(dir.Read("calls.txt").find("4C00 exit code 0"), std::string::npos);
  r = RunCommand(drive + " E --fr C=0", dir);  // nothing free: the first copy is cut short
  EXPECT_EQ(r.status, 255) << r.err;
  r = RunCommand(drive + " E -- --trace t2.txt", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Character ignored: t\r\nCharacter ignored: r\r\nCharacter ignored: a\r\n"
            "Character ignored: c\r\nCharacter ignored: e\r\nCharacter ignored: t\r\n"
            "Character ignored: t\r\nCharacter ignored: x\r\nCharacter ignored: t\r\n");
  EXPECT_FALSE(dir.Exists("t2.txt"));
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
  // One screen, which leaves the rest to the manual page.
  EXPECT_LE(std::count(r.out.begin(), r.out.end(), '\n'), 40) << r.out;
  for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_LE(end - at, 79u) << r.out.substr(at, end - at);
  EXPECT_NE(r.out.find("man catconv"), std::string::npos);
  EXPECT_NE(r.out.find("Example: catconv --drive E="), std::string::npos);
  // The version, then every library that reads media with the version loaded at run time,
  // which on the machine that built the command are those its packages declare.
  std::string libraries;
  for (const char* l : {"libcdio", "libcue", "libisofs-1", "libudfread", "libarchive"}) {
    std::string name = l;
    libraries += (libraries.empty() ? "" : ", ") + name.substr(0, name.find('-')) + " " +
                 HostLine("pkg-config --modversion " + name, dir);
  }
  r = RunCommand("--version", dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "catconv " CATCONV_VERSION "\nmedia: " + libraries +
                       "\nCopyright (C) 2026 the catconv developers\n"
                       "License GPLv3+: GNU GPL version 3 or later "
                       "<https://gnu.org/licenses/gpl.html>.\n"
                       "This is free software: you are free to change and redistribute it.\n"
                       "There is NO WARRANTY, to the extent permitted by law.\n");
  // -h and any unambiguous abbreviation are --help.
  const std::string help = RunCommand("--help", dir).out;
  for (const char* same : {"-h", "--hel", "--h", "E --help"}) {
    SCOPED_TRACE(same);
    r = RunCommand(same, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, help);
  }
}

// As GNU programs do, --help and --version fail when their text cannot be written.
TEST(Command, HelpAndVersionToAFullDevice) {
  support::TempDir dir;
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const std::string cmd = std::string("'" CATCONV_BINARY "' ") + option + " >/dev/full 2>'" +
                            dir.Path("err.txt") + "'";
    const int raw = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_EQ(dir.Read("err.txt"), "catconv: write error on standard output\n");
  }
}

// Every usage error that the command line is at fault for ends in the way to the help, on its
// one line.
TEST(Command, UsageErrorsPointToTheHelp) {
  support::TempDir dir;
  for (const char* args : {"--bogus", "-x", "--d E", "--help=x", "--memory", "--memory 1",
                           "--tail X E", "--read-only Q"}) {
    SCOPED_TRACE(args);
    const Result r = RunCommand(args, dir);
    EXPECT_EQ(r.status, 2);
    const std::string end = ". Try 'catconv --help'.\n";
    ASSERT_GE(r.err.size(), end.size());
    EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end);
  }
  // A path that is not there says so in the host's words, whatever it was meant to be.
  EXPECT_EQ(RunCommand("--drive E=missing.iso E", dir).err,
            "catconv: missing.iso: no such file or directory\n");
}

}  // namespace

namespace {

// Usage errors in one form, "catconv: [WHAT: ]reason": the way to the help only where the
// command line itself is at fault, not where the host or the medium answers about a path; each
// fact said once; control characters of a name shown, not sent to the terminal.
TEST(Command, UsageErrorsInOneForm) {
  support::TempDir dir;
  dir.MakeDir("cd");
  dir.MakeDir("cd2");
  dir.Write("t.iso", "hello\n");
  const std::string help = ". Try 'catconv --help'.\n";
  std::string known;
  for (const unsigned n : dos::CodePage::Known())
    known += (known.empty() ? "" : ", ") + std::to_string(n);
  const struct {
    std::string args, err;
  } cases[] = {
      {"--bogus E", "catconv: unknown option '--bogus'" + help},
      {"-x E", "catconv: unknown option '-x'" + help},
      {"--d E", "catconv: ambiguous option '--d' (--drive, --dos-version)" + help},
      {"--memory", "catconv: option '--memory' needs a value" + help},
      {"--help=x", "catconv: option '--help' takes no value" + help},
      {"--memory 1 E", "catconv: --memory 1: expected 22 to 640 (KiB)" + help},
      {"--drive E E", "catconv: --drive E: expected L=PATH" + help},
      {"--drive E:=cd E",
       "catconv: --drive E:=cd: expected L=PATH, the letter without a colon: E=cd" + help},
      {"--drive E=cd --drive e=cd2 E", "catconv: --drive e=cd2: drive E is already cd" + help},
      {"--drive E=cd --read-only Q E", "catconv: --read-only Q: no such drive" + help},
      {"--codepage 1252 E",
       "catconv: --codepage 1252: not a DOS code page; those known: " + known + help},
      {"--tail X E", "catconv: --tail and words cannot be given together" + help},
      {"--letter F: --each out cd",
       "catconv: --letter F:: expected a drive letter other than C, the letter without a colon: F" +
           help},
      // What the host says of a path, once, in its own words, lower case.
      {"--drive E=missing E", "catconv: missing: no such file or directory\n"},
      {"--drive E=/dev/null E", "catconv: /dev/null: not a directory, a file or a CD drive\n"},
      {"--trace nodir/t.txt E", "catconv: trace file nodir/t.txt: no such file or directory\n"},
      {"--exemptions nodir/m.dat --each out cd",
       "catconv: nodir/m.dat: no such file or directory\n"},
      {"--drive \"E=$(printf 'a\\033]0;x\\007b\\tc')\" E",
       "catconv: a\\033]0;x\\ab\\tc: no such file or directory\n"},
      // C1 controls as UTF-8, and bytes that begin no UTF-8 character; the rest as it is.
      {"--drive \"E=$(printf 'x\\302\\233y\\351\\303\\251')\" E",
       "catconv: x\\302\\233y\\351\xc3\xa9: no such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = RunCommand(c.args, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
  }
  // An image that is none: the medium's reason, without the way to the help.
  const Result r = RunCommand("--drive E=t.iso E", dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("catconv: t.iso: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("Try"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

}  // namespace
