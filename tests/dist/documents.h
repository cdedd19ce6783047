// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the command's documents say about its options: --help, the manual page and README.md,
// each read as a user reads it, and a shell to run the command and the linters.
#include <map>
#include <set>
#include <string>

namespace dist {

// An option and what its description says.
struct Option {
  bool takesValue = false;         // a value follows the option's name ("--memory KB")
  std::set<std::string> defaults;  // the values named "default X"
};
using Options = std::map<std::string, Option>;

struct ShellResult {
  int status;
  std::string output;  // standard output and standard error together
};
ShellResult Shell(const std::string& command);

// The options of each document. README.md's table leaves out "--", which its text describes.
Options HelpOptions(const std::string& help);
Options PageOptions(const std::string& page);
Options ReadmeOptions(const std::string& readme);

// The exit statuses each document names ("other" for any other return code).
std::set<std::string> HelpExitStatuses(const std::string& help);
std::set<std::string> PageExitStatuses(const std::string& page);
std::set<std::string> ReadmeExitStatuses(const std::string& readme);

}  // namespace dist
