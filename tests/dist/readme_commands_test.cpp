// SPDX-License-Identifier: GPL-3.0-or-later
// Every command README.md shows ("$ " in front) is run as written: those for a user's own
// collection here, in order, in one shell whose home is a fresh folder and which finds the
// built command on its PATH, each command's output as README shows it (no output where it shows
// none); those that build, install or package by scripts/check-install or CI, which must hold
// them. The one thing changed is where the sample lies: the install's folder is the source's.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "documents.h"
#include "support/temp_dir.h"

namespace {

struct Command {
  std::string section;
  std::string text;
  std::string output;  // the lines README shows after it, each ended by a line end
};

std::vector<Command> ReadmeCommands(const std::string& readme) {
  std::vector<Command> commands;
  std::string section;
  bool fenced = false;
  size_t indent = 0;
  for (size_t at = 0; at < readme.size();) {
    size_t end = readme.find('\n', at);
    if (end == std::string::npos) end = readme.size();
    const std::string line = readme.substr(at, end - at);
    at = end + 1;
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (fenced) continue;
    if (line.rfind("## ", 0) == 0) section = line.substr(3);
    const size_t text = line.find_first_not_of(' ');
    if (text != std::string::npos && text >= 4 && line.compare(text, 2, "$ ") == 0) {
      commands.push_back({section, line.substr(text + 2), ""});
      indent = text;
    } else if (!commands.empty() && indent != 0 && text == indent) {
      commands.back().output += line.substr(indent) + "\n";
    } else {
      indent = 0;
    }
  }
  return commands;
}

const std::string kSource = CATCONV_SOURCE_DIR;

// Where each section's commands begin; a section not named here holds no command.
const std::map<std::string, std::string> kRunHere = {
    {"Your own collection, step by step", "$HOME"},
    {"Many discs", "$HOME"},
    {"malvorin.dat", "~/catalogues"},
    {"Images", kSource},
};
const std::set<std::string> kRunByChecks = {"Quick start", "Install", "Building and packaging"};
// Run by nobody: they change the machine's own /usr.
const std::set<std::string> kNotRun = {"cmake --install build",
                                       "apt install ./build-package/catconv_*.deb"};

TEST(ReadmeCommands, AUsersCommandsRunAsWrittenAndShowWhatReadmeShows) {
  const std::vector<Command> commands =
      ReadmeCommands(support::ReadHostFile(kSource + "/README.md"));
  support::TempDir dir;
  dir.MakeDir("home");
  dir.MakeDir("bin");
  ASSERT_EQ(dist::Shell("ln -s '" CATCONV_BINARY "' '" + dir.Path("bin/catconv") + "'").status, 0);
  std::string script = "export HOME='" + dir.Path("home") + "' PATH='" + dir.Path("bin") +
                       "':\"$PATH\" LC_ALL=C\nset -e\n";
  std::vector<const Command*> run;
  std::string section;
  for (const Command& c : commands) {
    if (kRunByChecks.count(c.section)) continue;
    ASSERT_EQ(kRunHere.count(c.section), 1u) << "a command no test runs: " << c.text;
    if (c.section != section) script += "cd " + kRunHere.at(c.section) + "\n";
    section = c.section;
    std::string text = c.text;
    const std::string installed = "/usr/local/share/doc/catconv";
    if (const size_t at = text.find(installed); at != std::string::npos) {
      text.replace(at, installed.size(), kSource);
    }
    script += "printf '@@%d\\n' " + std::to_string(run.size()) + "\n" + text + "\n";
    run.push_back(&c);
  }
  ASSERT_FALSE(run.empty());
  dir.Write("readme.sh", script + "printf '@@%d\\n' " + std::to_string(run.size()) + "\n");
  const dist::ShellResult r = dist::Shell("bash '" + dir.Path("readme.sh") + "'");
  EXPECT_EQ(r.status, 0) << r.output;
  for (size_t i = 0; i < run.size(); ++i) {
    SCOPED_TRACE(run[i]->text);
    const std::string mark = "@@" + std::to_string(i) + "\n";
    const std::string next = "@@" + std::to_string(i + 1) + "\n";
    const size_t from = r.output.find(mark), to = r.output.find(next);
    ASSERT_NE(from, std::string::npos) << r.output;
    ASSERT_NE(to, std::string::npos) << "stopped here: " << r.output.substr(from);
    EXPECT_EQ(r.output.substr(from + mark.size(), to - from - mark.size()), run[i]->output);
  }
}

// The commands that build, install and package are lines of the scripts that CI runs.
TEST(ReadmeCommands, TheOthersAreRunByTheChecks) {
  std::string checks;
  for (const char* script : {"/scripts/check-install", "/.ci/run"}) {
    checks += support::ReadHostFile(kSource + script);
  }
  for (const Command& c : ReadmeCommands(support::ReadHostFile(kSource + "/README.md"))) {
    if (!kRunByChecks.count(c.section) || kNotRun.count(c.text)) continue;
    EXPECT_NE(checks.find(c.text), std::string::npos) << c.section << ": " << c.text;
  }
}

}  // namespace
