// SPDX-License-Identifier: GPL-3.0-or-later
// The command's options: what they put into the machine's configuration, and the usage errors.
#include "app/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "app/option_table.h"
#include "dos/services/fail_rules.h"
#include "support/temp_dir.h"

namespace {

app::Parsed Parse(std::vector<std::string> args) {
  return app::ParseOptions(args);
}

dos::MachineConfig Config(std::vector<std::string> args) {
  app::Parsed p = Parse(std::move(args));
  if (const auto* e = std::get_if<app::UsageError>(&p)) ADD_FAILURE() << e->message;
  if (!std::holds_alternative<dos::MachineConfig>(p)) return {};
  return std::get<dos::MachineConfig>(p);
}

TEST(Options, TailFromWordsOrTailOption) {
  EXPECT_EQ(Config({}).commandTail, "");
  EXPECT_EQ(Config({"E"}).commandTail, " E");
  EXPECT_EQ(Config({"E", "F", "g h"}).commandTail, " E F g h");
  EXPECT_EQ(Config({"--", "--drive", "-x"}).commandTail, " --drive -x");
  EXPECT_EQ(Config({"-"}).commandTail, " -");
  // Options may come anywhere among the words; "--" ends them, and "-" alone is a word.
  EXPECT_EQ(Config({"E", "--memory", "64"}).commandTail, " E");
  EXPECT_EQ(Config({"E", "--memory", "64"}).memoryKib, 64u);
  EXPECT_EQ(Config({"--tail=x", "--"}).commandTail, "x");
  EXPECT_EQ(Config({"E", "--", "--memory", "64"}).commandTail, " E --memory 64");
  EXPECT_EQ(Config({"E", "--", "--memory", "64"}).memoryKib, 640u);
  EXPECT_EQ(Config({"a", "-", "b", "--", "c", "--", "-h"}).commandTail, " a - b c -- -h");
  EXPECT_EQ(Config({"--tail", "E  x"}).commandTail, "E  x");
  EXPECT_EQ(Config({"--tail", ""}).commandTail, "");
  EXPECT_EQ(Config({"--tail", std::string(126, 'a')}).commandTail.size(), 126u);
  EXPECT_EQ(Config({std::string(125, 'a')}).commandTail.size(), 126u);
}

TEST(Options, Values) {
  support::TempDir d;
  const dos::MachineConfig c =
      Config({"--drive", "e=" + d.Path(), "--read-only", "E", "--free=E=1000", "--dos-version",
              "3.30", "--memory", "22", "--trace", "t.txt", "--fail", "3f:2:30", "--fail", "3D20",
              "--drive", "C=" + d.Path(), "--free", "C=0"});
  EXPECT_EQ(c.drives.at('E'), d.Path());
  EXPECT_EQ(c.drives.at('C'), d.Path());
  EXPECT_TRUE(c.readOnly.at('E'));
  EXPECT_EQ(c.freeBytes.at('E'), 1000u);
  EXPECT_EQ(c.freeBytes.at('C'), 0u);
  EXPECT_EQ(c.dosMajor, 3);
  EXPECT_EQ(c.dosMinor, 30);
  EXPECT_EQ(c.memoryKib, 22u);
  EXPECT_EQ(c.tracePath, "t.txt");
  ASSERT_EQ(c.failures.size(), 2u);
  EXPECT_EQ(c.failures[0].function, 0x3F);
  EXPECT_FALSE(c.failures[0].subfunction);
  EXPECT_EQ(c.failures[0].nth, 2u);
  EXPECT_EQ(c.failures[0].code, 30);
  EXPECT_EQ(c.failures[1].function, 0x3D);
  EXPECT_EQ(c.failures[1].subfunction, 0x20);
  EXPECT_EQ(c.failures[1].nth, 1u);
  EXPECT_EQ(c.failures[1].code, 5);
}

TEST(Options, Defaults) {
  const dos::MachineConfig c = Config({});
  EXPECT_TRUE(c.drives.empty());
  EXPECT_EQ(c.dosMajor, 5);
  EXPECT_EQ(c.dosMinor, 0);
  EXPECT_EQ(c.memoryKib, 640u);
  EXPECT_TRUE(c.tracePath.empty());
}

TEST(Options, HelpAndVersion) {
  EXPECT_TRUE(std::holds_alternative<app::ShowHelp>(Parse({"--help"})));
  EXPECT_TRUE(std::holds_alternative<app::ShowHelp>(Parse({"--memory", "64", "--help"})));
  EXPECT_TRUE(std::holds_alternative<app::ShowVersion>(Parse({"--version"})));
  EXPECT_TRUE(std::holds_alternative<app::ShowHelp>(Parse({"E", "--help"})));
  EXPECT_TRUE(std::holds_alternative<app::ShowHelp>(Parse({"-h"})));
  EXPECT_TRUE(std::holds_alternative<dos::MachineConfig>(Parse({"--", "--help"})));  // a word
}

// A long option may be shortened to any prefix that no other option shares; the value follows
// in the next word or after "=".
TEST(Options, Abbreviations) {
  EXPECT_TRUE(std::holds_alternative<app::ShowHelp>(Parse({"--hel"})));
  EXPECT_TRUE(std::holds_alternative<app::ShowHelp>(Parse({"--h"})));
  EXPECT_TRUE(std::holds_alternative<app::ShowVersion>(Parse({"--v"})));
  EXPECT_EQ(Config({"--mem", "64"}).memoryKib, 64u);
  EXPECT_EQ(Config({"--me=64"}).memoryKib, 64u);  // --m is --make-folders too
  EXPECT_EQ(Config({"--dos=3.30"}).dosMinor, 30);
  EXPECT_EQ(Config({"--ta", "x"}).commandTail, "x");
  EXPECT_EQ(Config({"--tr", "t.txt"}).tracePath, "t.txt");
  EXPECT_EQ(Config({"--fa", "3F"}).failures.size(), 1u);
  // An unknown option is named as typed, a letter among others after one "-" alone.
  for (const auto& [args, named] :
       {std::pair<std::vector<std::string>, std::string>{{"--tail=a", "-xy"}, "'-x'"},
        {{"--memory", "64", "--bogus=1"}, "'--bogus'"},
        {{"E", "-hx"}, ""}}) {
    const app::Parsed p = Parse(args);
    if (named.empty()) {
      EXPECT_TRUE(std::holds_alternative<app::ShowHelp>(p));  // -h comes first
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<app::UsageError>(p)) << named;
    EXPECT_EQ(std::get<app::UsageError>(p).message, "unknown option " + named);
  }
  for (const char* shared : {"--d", "--t", "--f"}) {
    SCOPED_TRACE(shared);
    const app::Parsed p = Parse({shared, "x"});
    ASSERT_TRUE(std::holds_alternative<app::UsageError>(p));
    EXPECT_NE(std::get<app::UsageError>(p).message.find("ambiguous"), std::string::npos);
  }
}

// Each bound of every option with a value, at both ends: the bound itself is taken (and is the
// value set), one past it is refused.
TEST(Options, BoundsAtBothEnds) {
  using Field = uint64_t (*)(const dos::MachineConfig&);
  const Field memory = [](const dos::MachineConfig& m) -> uint64_t { return m.memoryKib; };
  const Field version = [](const dos::MachineConfig& m) -> uint64_t {
    return m.dosMajor * 100u + m.dosMinor;
  };
  const Field free = [](const dos::MachineConfig& m) { return m.freeBytes.at('C'); };
  const Field nth = [](const dos::MachineConfig& m) -> uint64_t { return m.failures.at(0).nth; };
  const Field code = [](const dos::MachineConfig& m) -> uint64_t { return m.failures.at(0).code; };
  const Field tail = [](const dos::MachineConfig& m) -> uint64_t { return m.commandTail.size(); };
  const struct {
    std::vector<std::string> args;
    Field field;
    std::optional<uint64_t> taken;  // the value set, or nothing when refused
  } cases[] = {
      {{"--memory", "22"}, memory, 22},
      {{"--memory", "21"}, memory, {}},
      {{"--memory", "640"}, memory, 640},
      {{"--memory", "641"}, memory, {}},
      {{"--dos-version", "1.0"}, version, 100},
      {{"--dos-version", "0.0"}, version, {}},
      {{"--dos-version", "255.0"}, version, 25500},
      {{"--dos-version", "256.0"}, version, {}},
      {{"--dos-version", "5.0"}, version, 500},
      {{"--dos-version", "5.99"}, version, 599},
      {{"--dos-version", "5.100"}, version, {}},
      {{"--free", "C=0"}, free, 0},
      {{"--free", "C=-1"}, free, {}},
      {{"--free", "C=18446744073709551615"}, free, UINT64_MAX},
      {{"--free", "C=18446744073709551616"}, free, {}},
      {{"--fail", "3F:1"}, nth, 1},
      {{"--fail", "3F:0"}, nth, {}},
      {{"--fail", "3F:4294967295"}, nth, 4294967295u},
      {{"--fail", "3F:4294967296"}, nth, {}},
      {{"--fail", "3F:1:1"}, code, 1},
      {{"--fail", "3F:1:0"}, code, {}},
      {{"--fail", "3F:1:65535"}, code, 65535},
      {{"--fail", "3F:1:65536"}, code, {}},
      {{"--tail", ""}, tail, 0},
      {{"--tail", std::string(126, 'a')}, tail, 126},
      {{"--tail", std::string(127, 'a')}, tail, {}},
      {{std::string(125, 'a')}, tail, 126},
      {{std::string(126, 'a')}, tail, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0].substr(0, 24) + " " +
                 (c.args.size() > 1 ? c.args[1].substr(0, 24) : ""));
    const app::Parsed p = Parse(c.args);
    if (!c.taken) {
      EXPECT_TRUE(std::holds_alternative<app::UsageError>(p));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<dos::MachineConfig>(p))
        << std::get<app::UsageError>(p).message;
    EXPECT_EQ(c.field(std::get<dos::MachineConfig>(p)), *c.taken);
  }
}

// The options' table is the one place they are written: --help lists each of its options, with
// the one-letter form and the value where it has them, and every bound the parser holds to.
TEST(Options, HelpIsMadeFromTheTable) {
  const std::string help = app::HelpText();
  std::string flowing;  // the help with each run of blanks and line ends one blank
  for (char c : help) {
    if (c != ' ' && c != '\n') {
      flowing += c;
    } else if (flowing.empty() || flowing.back() != ' ') {
      flowing += ' ';
    }
  }
  for (const app::OptionRow& o : app::Options()) {
    std::string entry = std::string("--") + o.name + (o.value ? std::string(" ") + o.value : "");
    if (o.shortName != 0) entry = std::string("-") + o.shortName + ", " + entry;
    // Beside its description, or alone on its line (then only one of the two is found).
    EXPECT_NE(help.find("\n  " + entry + " "), help.find("\n  " + entry + "\n")) << entry;
  }
  auto range = [](app::Bounds b) { return std::to_string(b.min) + " to " + std::to_string(b.max); };
  EXPECT_NE(flowing.find(range(app::kMemoryKib) + " KiB"), std::string::npos);
  EXPECT_NE(flowing.find("M " + range(app::kDosMajor) + ", N " + range(app::kDosMinor)),
            std::string::npos);
}

TEST(Options, UsageErrors) {
  support::TempDir d;
  d.Write("file", "x");
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"-x"},
      {"E", "-x"},
      {"--help=x"},
      {"--version=1"},
      {"--drive=E"},
      {"--drive"},
      {"--drive", "E"},
      {"--drive", "EE=" + d.Path()},
      {"--drive", "1=" + d.Path()},
      {"--drive", "E=" + d.Path("missing")},
      {"--drive", "E="},
      {"--read-only", "EE"},
      {"--read-only", "Q"},  // no such drive
      {"--free", "E"},
      {"--free", "C=-1"},
      {"--free", "C=12k"},
      {"--free", "Q=10"},
      {"--dos-version", "5"},
      {"--dos-version", "0.9"},
      {"--dos-version", "256.0"},
      {"--dos-version", "5.100"},
      {"--dos-version", "5.x"},
      {"--memory", "21"},
      {"--memory", "641"},
      {"--memory", "64k"},
      {"--memory", ""},
      {"--trace", ""},
      {"--fail", "3B"},
      {"--fail", "01"},
      {"--fail", "4C"},
      {"--fail", "3"},
      {"--fail", "3F0"},
      {"--fail", "3F:0"},
      {"--fail", "3F:x"},
      {"--fail", "3F:1:0"},
      {"--fail", "3F:1:65536"},
      {"--fail", "3F:1:5:9"},
      {"--fail", "zz"},
      {"--tail", std::string(127, 'a')},
      {"--tail", "E", "F"},
      {std::string(126, 'a')},  // with its blank, 127 bytes
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += a.substr(0, 20) + " ";
    SCOPED_TRACE(shown);
    const app::Parsed p = Parse(args);
    ASSERT_TRUE(std::holds_alternative<app::UsageError>(p));
    const std::string& m = std::get<app::UsageError>(p).message;
    EXPECT_FALSE(m.empty());
    EXPECT_EQ(m.find('\n'), std::string::npos);
  }
}

// The functions --fail accepts come from the layer's list of functions: the check, the usage
// error, the help and the README all give the same ones.
TEST(Options, FailNamesTheFunctionsOfTheLayersList) {
  const std::string listed = dos::FailRules::Failable();
  EXPECT_EQ(listed, "3C 3D 3E 3F 40 42 48 4A");
  const app::Parsed p = Parse({"--fail", "4C"});
  ASSERT_TRUE(std::holds_alternative<app::UsageError>(p));
  EXPECT_NE(std::get<app::UsageError>(p).message.find("one of " + listed + " "), std::string::npos);
  EXPECT_NE(std::string(app::HelpText()).find("(" + listed + ";"), std::string::npos);
  const std::string readme = support::ReadHostFile(std::string(CATCONV_SOURCE_DIR) + "/README.md");
  EXPECT_NE(readme.find("one of " + listed + "."), std::string::npos);
}

// So does the longest command tail.
TEST(Options, TheLongestTailIsTheLayers) {
  const std::string longest = std::to_string(dos::kMaxCommandTail);
  EXPECT_TRUE(std::holds_alternative<dos::MachineConfig>(
      Parse({"--tail", std::string(dos::kMaxCommandTail, 'a')})));
  const app::Parsed p = Parse({"--tail", std::string(dos::kMaxCommandTail + 1, 'a')});
  ASSERT_TRUE(std::holds_alternative<app::UsageError>(p));
  EXPECT_EQ(std::get<app::UsageError>(p).message, "command tail longer than " + longest + " bytes");
  EXPECT_NE(std::string(app::HelpText()).find("at most " + longest + " bytes"), std::string::npos);
  const std::string readme = support::ReadHostFile(std::string(CATCONV_SOURCE_DIR) + "/README.md");
  EXPECT_NE(readme.find("longer than " + longest + " bytes"), std::string::npos);
}

}  // namespace
