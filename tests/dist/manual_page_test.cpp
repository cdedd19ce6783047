// SPDX-License-Identifier: GPL-3.0-or-later
// The manual page says what --help and README.md say: the same options, each with or without a
// value and with the same defaults, and the same exit statuses; and both linters pass it.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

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

// Every tag of a list renders as a whole, its description below it: a tag written over two source
// lines renders half as the description. As man shows it: a tag at the page's indent, with its
// description indented below, follows a blank line or a heading; and each medium's description
// begins with the file that holds it ("the .iso file").
TEST_F(ManualPage, TagsRenderWhole) {
  const dist::ShellResult r =
      dist::Shell("MANWIDTH=80 MAN_KEEP_FORMATTING= man -l '" CATCONV_MAN_PAGE "' | col -bx");
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::string> lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string tag(7, ' '), body(14, ' ');
  auto isTag = [&](const std::string& l) { return l.rfind(tag, 0) == 0 && l[7] != ' '; };
  bool inMedia = false;
  int tags = 0, media = 0;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    if (lines[i].find("These are the media a drive can be:") != std::string::npos) inMedia = true;
    if (inMedia && isTag(lines[i]) && lines[i - 1].empty() && lines[i + 1].empty()) inMedia = false;
    if (!isTag(lines[i]) || lines[i + 1].rfind(body, 0) != 0 || lines[i + 1][14] == ' ') continue;
    ++tags;
    // A section's heading, or a blank line.
    EXPECT_TRUE(lines[i - 1].empty() || lines[i - 1][0] != ' ')
        << "a tag goes on from the line before:\n"
        << lines[i - 1] << "\n"
        << lines[i];
    if (inMedia) {
      ++media;
      EXPECT_EQ(lines[i + 1].substr(14, 4), "the ") << lines[i] << "\n" << lines[i + 1];
    }
  }
  EXPECT_GE(tags, 20);
  EXPECT_GE(media, 8);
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
