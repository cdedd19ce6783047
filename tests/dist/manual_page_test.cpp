// SPDX-License-Identifier: GPL-3.0-or-later
// The manual page says what --help and README.md say: the same options, each with or without a
// value and with the same defaults, and the same exit statuses; and both linters pass it.
#include <gtest/gtest.h>

#include "dist/documents.h"
#include "support/temp_dir.h"

namespace {

using dist::Options;

class ManualPage : public testing::Test {
 protected:
  const std::string help = dist::Shell("'" CATCONV_BINARY "' --help").output;
  const std::string page = support::ReadHostFile(CATCONV_MAN_PAGE);
  const std::string readme = support::ReadHostFile(CATCONV_SOURCE_DIR "/README.md");
};

std::string Describe(const Options& options) {
  std::string text;
  for (const auto& [name, option] : options) {
    text += name + (option.takesValue ? " VALUE" : "");
    for (const std::string& d : option.defaults) text += " default=" + d;
    text += "\n";
  }
  return text;
}

TEST_F(ManualPage, SameOptionsAndDefaultsAsHelpAndReadme) {
  const Options fromHelp = dist::HelpOptions(help);
  ASSERT_GE(fromHelp.size(), 10u) << help;
  EXPECT_EQ(Describe(dist::PageOptions(page)), Describe(fromHelp));
  Options withoutEnd = fromHelp;
  withoutEnd.erase("--");
  EXPECT_EQ(Describe(dist::ReadmeOptions(readme)), Describe(withoutEnd));
}

TEST_F(ManualPage, SameExitStatusesAsHelpAndReadme) {
  const std::set<std::string> fromReadme = dist::ReadmeExitStatuses(readme);
  ASSERT_TRUE(fromReadme.count("0") && fromReadme.count("255") && fromReadme.count("other"));
  EXPECT_EQ(dist::PageExitStatuses(page), fromReadme);
  EXPECT_EQ(dist::HelpExitStatuses(help), fromReadme);
}

TEST_F(ManualPage, LintClean) {
  for (const char* linter : {"mandoc -T lint", "groff -man -ww -z"}) {
    SCOPED_TRACE(linter);
    const dist::ShellResult r = dist::Shell(std::string(linter) + " '" CATCONV_MAN_PAGE "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
  }
}

}  // namespace
