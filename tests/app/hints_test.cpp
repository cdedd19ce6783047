// SPDX-License-Identifier: GPL-3.0-or-later
// The command's hints: at a terminal, one line below the program's report where the cause is
// known, none after a good run; through files and pipes the program's words alone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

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
};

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
    {"an image that is not there as the word", true, true, "gone.cue", true,
     "catconv: 'gone.cue' is a path of this machine where the drive letter goes",
     "Error D at address 400A8\r\n"},
    {"no folder for a catalogue", true, false, "--drive E=" + kCollection + " E", false,
     "catconv: the current directory has no folder SUB for SUB\\TEXTS.DIR, and DOS creates "
     "none: make it first (mkdir -p SUB)",
     "  from function: 3C Create\r\nSUB\\TEXTS.DIR\r\nError D at address 4006C\r\n"},
    {"a good run", true, true, "--drive E=" + kCollection + " E", false, "", ""},
};

void Prepare(const support::TempDir& dir, const Case& c) {
  if (c.exemptions) dir.Write("malvorin.dat", "7\r\n");
  if (c.folder) dir.MakeDir("SUB");
  dir.Write("disc.iso", "");
}

TEST(Hints, AtATerminalBelowTheReport) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    support::TempDir dir;
    Prepare(dir, c);
    support::PtyChild child(
        {"/bin/sh", "-c", "cd '" + dir.Path() + "' && exec '" CATCONV_BINARY "' " + c.args});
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
