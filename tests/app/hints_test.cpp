// SPDX-License-Identifier: GPL-3.0-or-later
// The command's hints: at a terminal, one line below the program's report where the cause is
// known, none after a good run; through files and pipes the program's words alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/temp_dir.h"

namespace {

const std::string kCollection = CATCONV_SOURCE_DIR "/examples/collection";

struct Case {
  const char* what;
  bool exemptions;  // malvorin.dat is there
  bool folder;      // so is SUB, which a catalogue is copied into
  std::string args;
  bool asks;           // the report is one the program asks to go on after
  std::string hint;    // the hint's beginning, or nothing for none
  std::string report;  // the program's report (its last lines), as a file gets it
  std::map<std::string, std::string> files = {};  // more files of the current directory
};

// A collection of its own in col/, for the reports about what it holds.
std::map<std::string, std::string> Collection(const std::string& catalogue) {
  return {{"col/DIR", "A.DIR\r\n"}, {"col/A.DIR", catalogue}};
}

// Lines enough that the entries before the last are converted in runs, many buffers long.
std::string ManyEntries() {
  std::string lines;
  for (int i = 1; i <= 400; ++i)
    lines += std::to_string(i) + "  \\PICTURES\\P" + std::to_string(i) + ".PCX\r\n";
  return lines;
}

const Case kCases[] = {
    {"no malvorin.dat", false, true, "--drive E=" + kCollection + " E", true,
     "catconv: malvorin.dat is not in the current directory: it lists the entry numbers",
     "MALVORIN.DAT\r\nError D at address 30032\r\n"},
    {"no tail", true, true, "", false, "catconv: no drive letter was given",
     "Error N at address 400A7\r\n"},
    {"a letter no --drive maps", true, true, "E", true,
     "catconv: drive E, which the program used, is no drive: map it with --drive E=PATH",
     " DOS error code:  3 Path not found\r\n  from function: 3D Open\r\nE:DIR\r\n"
     "Error D at address 400A8\r\n"},
    {"a host path as the word", true, true, kCollection, true,
     "catconv: '" + kCollection + "' is a path of this machine where the drive letter goes",
     "Error D at address 400A8\r\n"},
    {"an image as the word", true, true, "disc.iso", true,
     "catconv: 'disc.iso' is a path of this machine where the drive letter goes",
     "Error D at address 400A8\r\n"},
    // A name's controls are shown, not obeyed.
    {"a path with controls as the word", true, true, "\"$(printf 'x\\033[2Jy.iso')\"", true,
     "catconv: 'x\\033[2Jy.iso' is a path of this machine where the drive letter goes",
     "Error D at address 400A8\r\n"},
    {"an image that is not there as the word", true, true, "gone.cue", true,
     "catconv: 'gone.cue' is a path of this machine where the drive letter goes",
     "Error D at address 400A8\r\n"},
    {"no folder for a catalogue", true, false, "--drive E=" + kCollection + " E", false,
     "catconv: the current directory has no folder SUB for SUB\\TEXTS.DIR, and DOS creates "
     "none: make it first (mkdir -p SUB)",
     "  from function: 3C Create\r\nSUB\\TEXTS.DIR\r\nError D at address 4006C\r\n"},
    {"a folder that is no collection",
     true,
     true,
     "--drive E=col E",
     true,
     "catconv: E:DIR is not on drive E (col): a collection holds its list of catalogues, DIR, "
     "in its top folder",
     " 2 File not found\r\n  from function: 3D Open\r\nE:DIR\r\nError D at address 400A8\r\n",
     {{"col/README.TXT", "not a collection\r\n"}}},
    {"a catalogue the disc lacks",
     true,
     true,
     "--drive E=col E",
     true,
     "catconv: E:DIR lists GONE.DIR, which is not on drive E (col)",
     " 2 File not found\r\n  from function: 3D Open\r\nE:GONE.DIR\r\nError D at address 4006B\r\n",
     {{"col/DIR", "GONE.DIR\r\n"}}},
    {"a catalogue in a folder the disc lacks",
     true,
     true,
     "--drive E=col E",
     true,
     "catconv: E:DIR lists NO\\GONE.DIR, and drive E (col) has no folder NO",
     " 3 Path not found\r\n  from function: 3D Open\r\nE:NO\\GONE.DIR\r\nError D at address "
     "4006B\r\n",
     {{"col/DIR", "NO\\GONE.DIR\r\n"}}},
    {"a read-only current directory", true, true, "--read-only C --drive E=" + kCollection + " E",
     false, "catconv: PICTURES.DIR cannot be made: drive C is read-only (--read-only C)",
     " 5 Access denied\r\n  from function: 3C Create\r\nPICTURES.DIR\r\nError D at address "
     "4006C\r\n"},
    {"no digit where an entry's number goes", true, true, "--drive E=col E", true,
     "catconv: E:A.DIR, line 2, has an entry number the program cannot read (a digit begins it, "
     "and it is at most "
     "2147483647): x2  \\B.TXT",
     "Error R at address 40073\r\n", Collection("1  \\A.TXT\r\nx2  \\B.TXT\r\n")},
    {"no digit where an entry's number goes, far into the catalogue", true, true, "--drive E=col E",
     true,
     "catconv: E:A.DIR, line 401, has an entry number the program cannot read (a digit begins "
     "it, and it is at most 2147483647): x2  \\B.TXT",
     "Error R at address 40073\r\n", Collection(ManyEntries() + "x2  \\B.TXT\r\n")},
    {"an exempt number out of range",
     false,
     true,
     "--drive E=" + kCollection + " E",
     true,
     "catconv: MALVORIN.DAT, line 2, holds 72, and only 0 to 71 can be exempt: 72 the boat",
     "Error V at address 3003D\r\n",
     {{"malvorin.dat", "3\r\n72 the boat\r\n"}}},
    {"a last line with no line end", true, true, "--drive E=col E", false,
     "catconv: E:A.DIR ends within its line 2, which has no line end: 2  \\B.TXT",
     "End-of-file\r\nError F at address 4007F\r\n", Collection("1  \\A.TXT\r\n2  \\B.TXT")},
    {"a last entry with a number and no path", true, true, "--drive E=col E", false,
     "catconv: the last entry of E:A.DIR, line 2, has a number and no path after it: 2",
     "End-of-fileE:A.DIR\r\nError F at address 40079\r\n", Collection("1  \\A.TXT\r\n2\r\n")},
    {"an empty line after the last entry", true, true, "--drive E=col E", false,
     "catconv: E:A.DIR ends with an empty line after its last entry (line 1), which the program "
     "reads as one more entry",
     "End-of-fileE:A.DIR\r\nError F at address 40073\r\n", Collection("1  \\A.TXT\r\n\r\n")},
    {"a name in DIR longer than the 8.3 cut",
     true,
     true,
     "--drive E=col E",
     true,
     "catconv: E:DIR lists CATALOGU.DIR, which is not on drive E (col) (a longer name in DIR is "
     "read cut to its first 8 characters)",
     " 2 File not found\r\n  from function: 3D Open\r\nE:CATALOGU.DIR\r\nError D at address "
     "4006B\r\n",
     {{"col/DIR", "CATALOGUE.DIR\r\n"}, {"col/CATALOGUE.DIR", "1  \\A.TXT\r\n"}}},
    {"a last exempt number with no line end",
     false,
     true,
     "--drive E=" + kCollection + " E",
     false,
     "catconv: MALVORIN.DAT ends within its line 1, which has no line end: 7",
     "End-of-file\r\nError F at address 3003B\r\n",
     {{"malvorin.dat", "7"}}},
    {"a full disc", true, true, "--free C=0 --drive E=" + kCollection + " E", false,
     "catconv: PICTURES.DIR was cut short: drive C had no more room than --free C=0 gave it",
     "Disc fullPICTURES.DIR\r\nError F at address 4006A\r\n"},
    {"a disc that takes part of a copy", true, true, "--free C=10 --drive E=" + kCollection + " E",
     false,
     "catconv: PICTURES.DIR was cut short: drive C had no more room than --free C=10 gave it",
     "Disc write errorPICTURES.DIR\r\nError F at address 4006A\r\n"},
    {"the collection as the current directory",
     true,
     true,
     "--drive E=. E",
     false,
     "catconv: A.DIR cannot be made: it would replace the catalogue it is read from, drive E "
     "being the current directory",
     " 5 Access denied\r\n  from function: 3C Create\r\nA.DIR\r\nError D at address 4006C\r\n",
     {{"DIR", "A.DIR\r\n"}, {"A.DIR", "1  \\X.TXT\r\n"}}},
    {"a line that would retitle the terminal", true, true, "--drive E=col E", true,
     "catconv: E:A.DIR, line 2, has an entry number the program cannot read (a digit begins it, "
     "and it is at most "
     "2147483647): \\033]0;x\\a",
     "Error R at address 40073\r\n", Collection("1  \\A.TXT\r\n\x1b]0;x\x07\r\n")},
    {"a good run", true, true, "--drive E=" + kCollection + " E", false, "", ""},
};

// The command with `args` (and redirections) run by the shell in `dir`.
std::vector<std::string> InDir(const support::TempDir& dir, const std::string& args) {
  return {"/bin/sh", "-c", "cd '" + dir.Path() + "' && exec '" CATCONV_BINARY "' " + args};
}

void Prepare(const support::TempDir& dir, const Case& c) {
  if (c.exemptions) dir.Write("malvorin.dat", "7\r\n");
  if (c.folder) dir.MakeDir("SUB");
  dir.Write("disc.iso", "");
  for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
}

TEST(Hints, AtATerminalBelowTheReport) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    support::TempDir dir;
    Prepare(dir, c);
    support::PtyChild child(InDir(dir, c.args));
    if (c.asks) {
      child.ReadUntil("Continue ? (Y/N) ");
      child.Send("N");
    }
    const int status = child.Wait();
    const std::string shown = child.Output();
    if (c.hint.empty()) {
      EXPECT_EQ(status, 0) << shown;
      EXPECT_EQ(shown.find("catconv:"), std::string::npos) << shown;
      continue;
    }
    EXPECT_EQ(status, 255) << shown;
    // One line, the last, at the start of its line, below the report (and the key answered).
    const size_t at = shown.find(c.hint);
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_EQ(shown.find("catconv:"), at) << shown;
    EXPECT_EQ(shown.substr(at - 2, 2), "\r\n") << shown;
    EXPECT_EQ(shown.find('\n', at), shown.size() - 1) << shown;
    // The program's report before it is as it is anywhere else.
    std::string report = c.report;
    for (size_t i = 0; (i = report.find("\r\n", i)) != std::string::npos; i += 4) {
      report.replace(i, 2, "\r\r\n");  // the terminal's output translation: \n becomes \r\n
    }
    EXPECT_NE(shown.find(report), std::string::npos) << shown;
  }
}

// The key that answered no leaves the cursor after it: a terminal gets a line end, so that the
// shell's prompt starts a line of its own, and a file gets nothing. A fault that --fail made is
// the user's own, and has no hint.
TEST(Hints, ALineEndAfterTheAnswerAtATerminalOnly) {
  support::TempDir dir;
  dir.Write("malvorin.dat", "7\r\n");
  support::PtyChild child(InDir(dir, "--fail 3D:1:4 --drive E=" + kCollection + " E 2>err.txt"));
  ASSERT_TRUE(child.WaitForRawMode());
  child.Send("N");
  EXPECT_EQ(child.Wait(), 255);
  const std::string shown = child.Output();
  EXPECT_EQ(shown, "N\r\n");
  const std::string err = dir.Read("err.txt");
  EXPECT_EQ(err.substr(err.size() - 19), "\r\nContinue ? (Y/N) ") << err;
  // A signal that ends the wait at the question leaves the cursor after it.
  support::PtyChild stopped(InDir(dir, "--fail 3D:1:4 --drive E=" + kCollection + " E"));
  stopped.ReadUntil("(Y/N) ");
  kill(stopped.Pid(), SIGTERM);
  EXPECT_EQ(stopped.Wait(), 128 + SIGTERM);
  const std::string screen = stopped.Output();
  EXPECT_EQ(screen.substr(screen.size() - 8), "(Y/N) \r\n") << screen;
}

// A run broken off at the question was ended by its user, and the program said so; a letter C
// names the current directory, which is always a drive.
TEST(Hints, NoneAfterABreakNorForDriveCAsANameless) {
  support::TempDir dir;
  dir.Write("malvorin.dat", "7\r\n");
  dir.MakeDir("empty");
  {
    support::PtyChild child(InDir(dir, "--drive E=empty E"));
    child.ReadUntil("(Y/N) ");
    child.Send("\x03");
    EXPECT_EQ(child.Wait(), 130);
    EXPECT_EQ(child.Output().find("catconv:"), std::string::npos) << child.Output();
  }
  support::PtyChild child(InDir(dir, "C"));
  child.ReadUntil("(Y/N) ");
  child.Send("N");
  EXPECT_EQ(child.Wait(), 255);
  const std::string shown = child.Output();
  EXPECT_NE(shown.find("catconv: C:DIR is not in the current directory, which is drive C"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("--drive C="), std::string::npos) << shown;
}

// Through a file or a pipe standard error holds the program's report alone, to the byte.
TEST(Hints, NoneInFilesAndPipes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    support::TempDir dir;
    Prepare(dir, c);
    // Standard output a file, so that the program asks nothing.
    for (const char* to : {">out.txt 2>err.txt", "2>&1 >out.txt | cat >err.txt"}) {
      SCOPED_TRACE(to);
      const std::string cmd =
          "cd '" + dir.Path() + "' && '" CATCONV_BINARY "' " + c.args + " </dev/null " + to;
      const int raw = std::system(cmd.c_str());
      ASSERT_TRUE(WIFEXITED(raw));
      const std::string err = dir.Read("err.txt");
      EXPECT_EQ(err.find("catconv:"), std::string::npos) << err;
      ASSERT_GE(err.size(), c.report.size());
      EXPECT_EQ(err.substr(err.size() - c.report.size()), c.report);
    }
  }
}

}  // namespace
