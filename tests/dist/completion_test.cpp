// SPDX-License-Identifier: GPL-3.0-or-later
// The bash completion, run through bash's own machinery as Tab runs it: the script sourced, the
// line in COMP_LINE and split into COMP_WORDS as bash splits it, the function called, and what
// it leaves in COMPREPLY (and asks of compopt) compared.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "dist/documents.h"
#include "dos/code_page.h"
#include "support/temp_dir.h"

namespace {

// Bash splits the line at blanks and makes each "=" (one of COMP_WORDBREAKS) a word of its own;
// it hands the function the text after the last break as $2. compopt works only inside a
// completion that bash started, so here it records what it was asked. The fixture is also "~".
constexpr const char* kHarness = R"SH(
source "$1" || exit 1
cd "$2" || exit 1
HOME=$PWD
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
COMP_LINE=$3
COMP_POINT=${#COMP_LINE}
read -ra COMP_WORDS <<<"${COMP_LINE//=/ = }"
[[ $COMP_LINE != *[[:blank:]] ]] || COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
word=${COMP_WORDS[-1]}
[[ $word != "=" ]] || word=""
asked=""
compopt() { asked+="$* "; }
"$(complete -p catconv | sed 's/.*-F \([^ ]*\) .*/\1/')" catconv "$word" "${COMP_WORDS[-2]}"
printf '%s' "$asked"
# Byte order whatever the developer's locale: a UTF-8 one would sort OLD.IMG among the others.
((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
)SH";

class Completion : public testing::Test {
 protected:
  void SetUp() override {
    dir.Write("harness.bash", kHarness);
    dir.MakeDir("work/cd");
    dir.MakeDir("work/cd two");
    dir.Write("work/disc.iso", "");
    dir.Write("work/OLD.IMG", "");
    dir.Write("work/sheet.cue", "");
    dir.Write("work/nero.nrg", "");
    dir.Write("work/notes.txt", "");
  }
  // What Tab at the end of `line` offers, after what compopt was asked.
  std::string Complete(const std::string& line) {
    return dist::Shell("bash '" + dir.Path("harness.bash") + "' '" CATCONV_COMPLETION "' '" +
                       dir.Path("work") + "' '" + line + "'")
        .output;
  }
  support::TempDir dir;
};

TEST_F(Completion, OptionsAreThoseOfHelp) {
  const dist::Options options =
      dist::HelpOptions(dist::Shell("'" CATCONV_BINARY "' --help").output);
  // The long names and the one-letter forms ("  -h, --help"), in byte order.
  std::set<std::string> names;
  for (const auto& [name, option] : options) names.insert(name);
  const std::string help = dist::Shell("'" CATCONV_BINARY "' --help").output;
  for (size_t at = help.find("\n  -"); at != std::string::npos; at = help.find("\n  -", at + 1)) {
    if (help.compare(at + 5, 4, ", --") == 0) names.insert(help.substr(at + 3, 2));
  }
  ASSERT_TRUE(names.count("-h"));
  std::string all;
  for (const std::string& name : names) all += name + " ";
  EXPECT_EQ(Complete("catconv -"), all);
  // An option that takes a value takes the next word as it: nothing is offered for a number.
  for (const auto& [name, option] : options) {
    if (!option.takesValue) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(Complete("catconv " + name + " 64 --h"), "--help ");
  }
}

// A file named with any ending --help names as a medium is offered as one, in either case.
TEST_F(Completion, OffersEveryMediumHelpNames) {
  const std::string help = dist::Shell("'" CATCONV_BINARY "' --help").output;
  // An ending is a full stop after a blank or "(", then lower-case letters and digits to the end
  // of the word.
  std::set<std::string> endings;
  const auto isWordByte = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  for (size_t at = 1; at + 1 < help.size(); ++at) {
    if (help[at] != '.' ||
        !(std::isspace(static_cast<unsigned char>(help[at - 1])) || help[at - 1] == '('))
      continue;
    size_t end = at + 1;
    while (end < help.size() &&
           ((help[end] >= 'a' && help[end] <= 'z') || (help[end] >= '0' && help[end] <= '9')))
      ++end;
    if (end > at + 1 && (end == help.size() || !isWordByte(help[end])))
      endings.insert(help.substr(at, end - at));
  }
  ASSERT_GE(endings.size(), 10u) << help;
  std::string lower, upper;
  for (const std::string& e : endings) {
    std::string upperEnding = e;
    for (char& c : upperEnding) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    dir.Write("work/shelf/m" + e, "");
    dir.Write("work/shelf/n" + upperEnding, "");
    lower += "shelf/m" + e + " ";
    upper += "shelf/n" + upperEnding + " ";
  }
  dir.Write("work/shelf/notes.txt", "");
  EXPECT_EQ(Complete("catconv --drive E=shelf/"), "-o filenames " + lower + upper);
}

// The code pages --codepage takes that begin with `typed`, in the harness's byte order.
std::string CodePages(const std::string& typed) {
  std::set<std::string> pages;
  for (const unsigned n : dos::CodePage::Known()) {
    if (std::to_string(n).rfind(typed, 0) == 0) pages.insert(std::to_string(n));
  }
  std::string offered;
  for (const std::string& p : pages) offered += p + " ";
  return offered;
}

TEST_F(Completion, Offers) {
  const struct {
    const char* line;
    std::string offered;
  } cases[] = {
      {"catconv --d", "--dos-version --drive "},
      {"catconv --drive ",
       "-o nospace A= B= C= D= E= F= G= H= I= J= K= L= M= N= O= P= Q= R= S= T= "
       "U= V= W= X= Y= Z= "},
      {"catconv --drive e", "-o nospace e= "},
      // Directories and CD images, not other files; with "=" glued on or not.
      {"catconv --drive E=", "-o filenames OLD.IMG cd cd two disc.iso nero.nrg sheet.cue "},
      {"catconv --drive E=c", "-o filenames cd cd two "},
      {"catconv --drive=E=d", "-o filenames disc.iso "},
      {"catconv --drive E=~/c", "-o filenames ~/cd ~/cd two "},
      {"catconv --trace ", "-o filenames OLD.IMG cd cd two disc.iso nero.nrg notes.txt sheet.cue "},
      {"catconv --trace=no", "-o filenames notes.txt "},
      // A shelf's folder, and its exemption list.
      {"catconv --each ", "-o filenames cd cd two "},
      {"catconv --exemptions=no", "-o filenames notes.txt "},
      // The drives named so far, and C, which always is one.
      {"catconv --drive E=cd --drive=f=disc.iso --read-only ", "C E F "},
      {"catconv --drive E=cd --read-only e", "E "},
      {"catconv --drive E=cd --free ", "-o nospace C= E= "},
      {"catconv --drive E=cd --free=", "-o nospace C= E= "},
      {"catconv --drive E=cd --free E=", ""},
      // Where the words go: the letters mapped, and options while they may still come.
      {"catconv --drive E=cd --memory 64 e", "E "},
      {"catconv --drive E=cd ",
       "-- --codepage --dos-version --drive --each --exemptions --fail --free --help --jobs "
       "--letter --list --make-folders --memory --read-only --tail --trace --version -h -j E "},
      {"catconv --drive E=cd E --", ""},
      {"catconv -- --d", ""},
      {"catconv --memory ", ""},
      {"catconv --codepage 85", CodePages("85")},
      {"catconv --codepage=4", CodePages("4")},
      {"catconv --codepage ", CodePages("")},
      {"catconv --codepage 1252", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Complete(c.line), c.offered);
  }
}

}  // namespace
