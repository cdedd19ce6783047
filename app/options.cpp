// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options.h"

#include <getopt.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/code_page_words.h"
#include "app/option_table.h"
#include "dos/code_page.h"
#include "dos/drive_factory.h"
#include "dos/message_text.h"
#include "dos/services/fail_rules.h"

namespace app {
namespace {

template <typename T>
std::optional<T> Number(std::string_view text, int base = 10) {
  T value{};
  if (text.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A decimal number within `bounds`, which fit in T.
template <typename T>
std::optional<T> Within(std::string_view text, Bounds bounds) {
  const std::optional<uint64_t> value = Number<uint64_t>(text);
  if (!value || !bounds.Holds(*value)) return std::nullopt;
  return static_cast<T>(*value);
}

std::optional<char> Letter(std::string_view text) {
  if (text.size() != 1) return std::nullopt;
  const char c = text[0];
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return std::nullopt;
}

// A DOS user names a drive "E:"; the options take the letter alone. What to say of `typed`, a
// letter part with its colon ("E:"), given as `text`.
std::string WithoutColon(std::string_view typed, std::string_view text) {
  if (typed.size() != 2 || typed[1] != ':' || !Letter(typed.substr(0, 1))) return "";
  return ", the letter without a colon: " + std::string(typed.substr(0, 1)) +
         std::string(text.substr(2));
}

// "L=VALUE"
std::optional<std::pair<char, std::string>> LetterAndValue(std::string_view text) {
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::optional<char> letter = Letter(text.substr(0, eq));
  if (!letter) return std::nullopt;
  return std::pair{*letter, std::string(text.substr(eq + 1))};
}

std::string TailTooLong() {
  return "command tail longer than " + std::to_string(dos::kMaxCommandTail) + " bytes";
}

std::optional<dos::FailRule> FailRuleOf(std::string_view text) {
  dos::FailRule rule;
  const size_t c1 = text.find(':');
  const std::string_view fn = text.substr(0, c1);
  if (fn.size() != 2 && fn.size() != 4) return std::nullopt;
  const std::optional<uint16_t> code = Number<uint16_t>(fn, 16);
  if (!code) return std::nullopt;
  rule.function = static_cast<uint8_t>(fn.size() == 4 ? *code >> 8 : *code);
  if (fn.size() == 4) rule.subfunction = static_cast<uint8_t>(*code & 0xFF);
  if (!dos::FailRules::MayFail(rule.function)) return std::nullopt;
  if (c1 == std::string_view::npos) return rule;
  const std::string_view rest = text.substr(c1 + 1);
  const size_t c2 = rest.find(':');
  const std::optional<uint32_t> nth = Within<uint32_t>(rest.substr(0, c2), kFailNth);
  if (!nth) return std::nullopt;
  rule.nth = *nth;
  if (c2 == std::string_view::npos) return rule;
  const std::optional<uint16_t> dosCode = Within<uint16_t>(rest.substr(c2 + 1), kFailCode);
  if (!dosCode) return std::nullopt;
  rule.code = *dosCode;
  return rule;
}

// What the options have said so far, beyond the configuration itself.
struct Settings {
  dos::MachineConfig config;
  std::optional<std::string> tail;
  std::vector<std::string> words;
  std::vector<char> readOnly, free;  // letters that must name drives once all are read
  AroundRun around;
  std::optional<std::string> shelfOut, exemptions;
  std::optional<char> letter;
  std::optional<unsigned> jobs;
};

std::string Shown(uint64_t v) {
  return std::to_string(v);
}

// Why `value` does not do for `row`, or nothing when it does and `s` has taken it.
std::optional<UsageError> Apply(const OptionRow& row, const std::string& value, Settings& s) {
  const std::string bad = std::string("--") + row.name + " " + value + ": ";
  const std::string expected = bad + "expected " + (row.value != nullptr ? row.value : "");
  switch (row.id) {
    case OptionId::kDrive: {
      const auto lv = LetterAndValue(value);
      if (!lv) return UsageError{expected + WithoutColon(value.substr(0, value.find('=')), value)};
      const auto given = s.config.drives.find(lv->first);
      if (given != s.config.drives.end())
        return UsageError{bad + "drive " + lv->first + " is already " + given->second};
      // The host's answer about a path the user named is no fault of the command line.
      if (auto problem = dos::DrivePathProblem(lv->second)) return UsageError{*problem, false};
      s.config.drives[lv->first] = lv->second;
      return std::nullopt;
    }
    case OptionId::kReadOnly: {
      const std::optional<char> l = Letter(value);
      if (!l) return UsageError{bad + "expected a drive letter" + WithoutColon(value, value)};
      s.config.readOnly[*l] = true;
      s.readOnly.push_back(*l);
      return std::nullopt;
    }
    case OptionId::kFree: {
      const auto lv = LetterAndValue(value);
      const auto bytes = lv ? Within<uint64_t>(lv->second, kFreeBytes) : std::nullopt;
      if (!bytes)
        return UsageError{expected + WithoutColon(value.substr(0, value.find('=')), value)};
      s.config.freeBytes[lv->first] = *bytes;
      s.free.push_back(lv->first);
      return std::nullopt;
    }
    case OptionId::kDosVersion: {
      const size_t dot = value.find('.');
      const std::string_view text(value);
      const auto major = Within<uint8_t>(text.substr(0, dot), kDosMajor);
      const auto minor = dot == std::string::npos
                             ? std::nullopt
                             : Within<uint8_t>(text.substr(dot + 1), kDosMinor);
      if (!major || !minor) {
        return UsageError{expected + ", M " + Shown(kDosMajor.min) + " to " + Shown(kDosMajor.max) +
                          ", N " + Shown(kDosMinor.min) + " to " + Shown(kDosMinor.max)};
      }
      s.config.dosMajor = *major;
      s.config.dosMinor = *minor;
      return std::nullopt;
    }
    case OptionId::kMemory: {
      const auto kib = Within<unsigned>(value, kMemoryKib);
      if (!kib) {
        return UsageError{bad + "expected " + Shown(kMemoryKib.min) + " to " +
                          Shown(kMemoryKib.max) + " (KiB)"};
      }
      s.config.memoryKib = *kib;
      return std::nullopt;
    }
    case OptionId::kTrace:
      if (value.empty()) return UsageError{bad + "expected a file name"};
      s.config.tracePath = value;
      return std::nullopt;
    case OptionId::kFail: {
      const auto rule = FailRuleOf(value);
      if (!rule) {
        return UsageError{expected + ", FN one of " + dos::FailRules::Failable() +
                          " (or four hex digits), NTH from " + Shown(kFailNth.min) + ", CODE " +
                          Shown(kFailCode.min) + " to " + Shown(kFailCode.max)};
      }
      s.config.failures.push_back(*rule);
      return std::nullopt;
    }
    case OptionId::kTail:
      // The limit counts the code page's bytes, known once every option is read.
      s.tail = value;
      return std::nullopt;
    case OptionId::kCodePage: {
      const auto number = Within<unsigned>(value, {0, UINT16_MAX});
      if (!number) return UsageError{bad + "expected a code page number"};
      if (auto problem = dos::CodePage::Problem(*number)) return UsageError{bad + *problem};
      s.config.codePage = *number;
      return std::nullopt;
    }
    case OptionId::kList:
      s.around.list = true;
      return std::nullopt;
    case OptionId::kMakeFolders:
      s.around.makeFolders = true;
      return std::nullopt;
    case OptionId::kEach:
      if (value.empty()) return UsageError{bad + "expected a folder"};
      s.shelfOut = value;
      return std::nullopt;
    case OptionId::kExemptions:
      if (value.empty()) return UsageError{bad + "expected a file name"};
      s.exemptions = value;
      return std::nullopt;
    case OptionId::kLetter: {
      const std::optional<char> l = Letter(value);
      if (!l || *l == 'C')
        return UsageError{bad + "expected a drive letter other than C" +
                          WithoutColon(value, value)};
      s.letter = *l;
      return std::nullopt;
    }
    case OptionId::kJobs: {
      const auto jobs = Within<unsigned>(value, kJobs);
      if (!jobs)
        return UsageError{bad + "expected " + Shown(kJobs.min) + " to " + Shown(kJobs.max)};
      s.jobs = *jobs;
      return std::nullopt;
    }
    case OptionId::kHelp:
    case OptionId::kVersion:
      break;
  }
  return std::nullopt;
}

// The usage error for what getopt_long refused: `code` is '?' or ':', `row` the option it
// knew (when it knew one), `word` the command-line word it stopped at.
std::string Refusal(int code, const OptionRow* row, std::string_view word,
                    std::span<const OptionRow> table) {
  if (row != nullptr) {
    const std::string name = std::string("--") + row->name;
    return "option '" + name + (code == ':' ? "' needs a value" : "' takes no value");
  }
  if (optopt != 0) {
    // An unknown letter, perhaps among several after one "-" (getopt_long names it alone; the
    // word it stands in may not be the last one read).
    return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
  }
  const std::string_view typed = word.substr(2, word.find('=') - 2);
  std::string candidates;
  for (const OptionRow& o : table) {
    if (std::string_view(o.name).rfind(typed, 0) == 0) {
      candidates += std::string(candidates.empty() ? "" : ", ") + "--" + o.name;
    }
  }
  if (candidates.find(',') != std::string::npos) {
    return "ambiguous option '--" + std::string(typed) + "' (" + candidates + ")";
  }
  return "unknown option '--" + std::string(typed) + "'";
}

// --each: the words are its media, and each of its runs has the letter and drive C of its own.
Parsed FinishShelf(Settings s) {
  Shelf shelf{*s.shelfOut, s.words, s.exemptions, s.letter.value_or('E'), s.jobs.value_or(0)};
  const std::string letter(1, shelf.letter);
  if (s.around.list) return UsageError{"--list and --each cannot be given together"};
  if (s.tail)
    return UsageError{"--tail and --each cannot be given together: the media are the words"};
  if (!s.config.tracePath.empty()) return UsageError{"--trace and --each cannot be given together"};
  if (shelf.media.empty()) return UsageError{"--each needs at least one MEDIUM"};
  for (char l : {shelf.letter, 'C'}) {
    if (s.config.drives.count(l) != 0) {
      return UsageError{
          std::string("--drive ") + l + "= and --each cannot be given together: " +
          (l == 'C' ? "drive C is each medium's folder" : "each medium is drive " + letter)};
    }
  }
  for (const std::string& medium : shelf.media) {
    if (auto problem = dos::DrivePathProblem(medium)) return UsageError{*problem, false};
  }
  if (shelf.exemptions) {
    struct stat st {};
    // What the host says of the file is no fault of the command line.
    if (stat(shelf.exemptions->c_str(), &st) != 0)
      return UsageError{*shelf.exemptions + ": " + dos::HostReason(errno), false};
    if (!S_ISREG(st.st_mode)) return UsageError{*shelf.exemptions + ": not a file", false};
  }
  AroundRun around = std::move(s.around);
  around.config = std::move(s.config);
  around.makeFolders = true;
  around.each = std::move(shelf);
  return around;
}

// The command tail, and the checks that need every option read.
Parsed Finish(Settings s) {
  if (s.shelfOut) return FinishShelf(std::move(s));
  for (const auto& [given, name] :
       {std::pair{s.exemptions.has_value(), "--exemptions"},
        std::pair{s.letter.has_value(), "--letter"}, std::pair{s.jobs.has_value(), "--jobs"}}) {
    if (given) return UsageError{std::string(name) + " is for --each"};
  }
  if (s.around.list && s.around.makeFolders) {
    return UsageError{"--list and --make-folders cannot be given together: --list writes nothing"};
  }
  dos::MachineConfig& config = s.config;
  if (s.tail && !s.words.empty()) return UsageError{"--tail and words cannot be given together"};
  // The program receives the command line in the code page.
  const dos::CodePage& codePage = *dos::CodePage::Find(config.codePage);
  if (s.tail) {
    auto in = InCodePage(*s.tail, "--tail", codePage);
    if (const auto* error = std::get_if<UsageError>(&in)) return *error;
    config.commandTail = std::get<std::string>(in);
  } else {
    for (const std::string& w : s.words) {
      auto in = InCodePage(w, "word " + w, codePage);
      if (const auto* error = std::get_if<UsageError>(&in)) return *error;
      config.commandTail += " " + std::get<std::string>(in);
    }
  }
  if (config.commandTail.size() > dos::kMaxCommandTail) return UsageError{TailTooLong()};
  auto isDrive = [&](char l) { return l == 'C' || config.drives.count(l) != 0; };
  for (char l : s.readOnly) {
    if (!isDrive(l)) return UsageError{std::string("--read-only ") + l + ": no such drive"};
  }
  for (char l : s.free) {
    if (!isDrive(l)) return UsageError{std::string("--free ") + l + ": no such drive"};
  }
  if (s.around.list || s.around.makeFolders) {
    s.around.config = std::move(config);
    return std::move(s.around);
  }
  return std::move(config);
}

constexpr int kFirstLongCode = 256;

}  // namespace

Parsed ParseOptions(const std::vector<std::string>& args) {
  // getopt_long's own table, made from the command's: each option's code is its one-letter
  // form, or its place in the table past the byte values.
  const std::span<const OptionRow> table = Options();
  auto codeOf = [&](size_t k) {
    return table[k].shortName != 0 ? table[k].shortName : kFirstLongCode + static_cast<int>(k);
  };
  std::vector<option> longOptions;
  // A leading "-": the words come back in their order, as code 1, among the options, whatever
  // POSIXLY_CORRECT says; then ":": a missing value is told apart from an unknown option.
  std::string shortOptions = "-:";
  for (size_t k = 0; k < table.size(); ++k) {
    const OptionRow& o = table[k];
    longOptions.push_back(
        {o.name, o.value != nullptr ? required_argument : no_argument, nullptr, codeOf(k)});
    if (o.shortName != 0) shortOptions += std::string(1, o.shortName) + (o.value ? ":" : "");
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});
  auto rowOf = [&](int code) -> const OptionRow* {
    for (size_t k = 0; k < table.size(); ++k) {
      if (code == codeOf(k)) return &table[k];
    }
    return nullptr;
  };

  std::vector<std::string> storage = args;
  std::vector<char*> argv = {const_cast<char*>("catconv")};
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size() - 1);

  Settings s;
  optind = 0;  // glibc starts afresh, as each parse is of a new command line
  opterr = 0;
  for (int code; (code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(),
                                     nullptr)) != -1;) {
    if (code == 1) {
      s.words.push_back(optarg);
      continue;
    }
    if (code == '?' || code == ':') {
      return UsageError{Refusal(code, rowOf(optopt), argv[optind - 1], table)};
    }
    const OptionRow& row = *rowOf(code);
    if (row.id == OptionId::kHelp) return ShowHelp{};
    if (row.id == OptionId::kVersion) return ShowVersion{};
    if (std::optional<UsageError> problem = Apply(row, optarg != nullptr ? optarg : "", s))
      return *problem;
  }
  for (int k = optind; k < argc; ++k) s.words.push_back(argv[k]);  // the words after "--"
  return Finish(std::move(s));
}

}  // namespace app
