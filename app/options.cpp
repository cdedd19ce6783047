#include "app/options.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dos/drive_factory.h"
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

std::optional<char> Letter(std::string_view text) {
  if (text.size() != 1) return std::nullopt;
  const char c = text[0];
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return std::nullopt;
}

// "L=VALUE"
std::optional<std::pair<char, std::string>> LetterAndValue(std::string_view text) {
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::optional<char> letter = Letter(text.substr(0, eq));
  if (!letter) return std::nullopt;
  return std::pair{*letter, std::string(text.substr(eq + 1))};
}

UsageError TailTooLong() {
  return {"command tail longer than " + std::to_string(dos::kMaxCommandTail) + " bytes"};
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
  const std::optional<unsigned> nth = Number<unsigned>(rest.substr(0, c2));
  if (!nth || *nth == 0) return std::nullopt;
  rule.nth = *nth;
  if (c2 == std::string_view::npos) return rule;
  const std::optional<uint16_t> dosCode = Number<uint16_t>(rest.substr(c2 + 1));
  if (!dosCode || *dosCode == 0) return std::nullopt;
  rule.code = *dosCode;
  return rule;
}

}  // namespace

Parsed ParseOptions(const std::vector<std::string>& args) {
  dos::MachineConfig config;
  std::optional<std::string> tail;
  std::vector<char> readOnly;
  std::vector<char> free;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') break;  // the first word ("-" alone is a word)
    std::optional<std::string> inlineValue;
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    if (arg == "--help") return ShowHelp{};
    if (arg == "--version") return ShowVersion{};
    static const char* const kWithValue[] = {"--drive",  "--read-only", "--free", "--dos-version",
                                             "--memory", "--trace",     "--fail", "--tail"};
    bool known = false;
    for (const char* o : kWithValue) known = known || arg == o;
    if (!known) return UsageError{"unknown option " + arg + " (see --help)"};
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return UsageError{arg + " needs a value"};
    }
    const std::string bad = "bad " + arg + " " + value + ": ";

    if (arg == "--drive") {
      const auto lv = LetterAndValue(value);
      if (!lv) return UsageError{bad + "expected L=DIR"};
      if (auto problem = dos::DrivePathProblem(lv->second)) return UsageError{bad + *problem};
      config.drives[lv->first] = lv->second;
    } else if (arg == "--read-only") {
      const std::optional<char> l = Letter(value);
      if (!l) return UsageError{bad + "expected a drive letter"};
      config.readOnly[*l] = true;
      readOnly.push_back(*l);
    } else if (arg == "--free") {
      const auto lv = LetterAndValue(value);
      const std::optional<uint64_t> bytes = lv ? Number<uint64_t>(lv->second) : std::nullopt;
      if (!bytes) return UsageError{bad + "expected L=BYTES"};
      config.freeBytes[lv->first] = *bytes;
      free.push_back(lv->first);
    } else if (arg == "--dos-version") {
      const size_t dot = value.find('.');
      const auto major = Number<uint8_t>(std::string_view(value).substr(0, dot));
      const auto minor = dot == std::string::npos
                             ? std::nullopt
                             : Number<uint8_t>(std::string_view(value).substr(dot + 1));
      if (!major || !minor || *major == 0 || *minor > 99) {
        return UsageError{bad + "expected M.N, M 1 to 255, N 0 to 99"};
      }
      config.dosMajor = *major;
      config.dosMinor = *minor;
    } else if (arg == "--memory") {
      const auto kib = Number<unsigned>(value);
      if (!kib || *kib < kMinMemoryKib || *kib > kMaxMemoryKib) {
        return UsageError{bad + "expected " + std::to_string(kMinMemoryKib) + " to " +
                          std::to_string(kMaxMemoryKib) + " (KiB)"};
      }
      config.memoryKib = *kib;
    } else if (arg == "--trace") {
      if (value.empty()) return UsageError{bad + "expected a file name"};
      config.tracePath = value;
    } else if (arg == "--fail") {
      const auto rule = FailRuleOf(value);
      if (!rule) {
        return UsageError{bad + "expected FN[:NTH[:CODE]], FN one of " +
                          dos::FailRules::Failable() +
                          " (or four hex digits), NTH from 1, CODE 1 to 65535"};
      }
      config.failures.push_back(*rule);
    } else if (arg == "--tail") {
      if (value.size() > dos::kMaxCommandTail) return TailTooLong();
      tail = value;
    }
  }

  const std::vector<std::string> words(args.begin() + static_cast<ptrdiff_t>(i), args.end());
  if (tail && !words.empty()) return UsageError{"--tail and words cannot be given together"};
  if (tail) {
    config.commandTail = *tail;
  } else {
    for (const std::string& w : words) config.commandTail += " " + w;
  }
  if (config.commandTail.size() > dos::kMaxCommandTail) return TailTooLong();
  auto isDrive = [&](char l) { return l == 'C' || config.drives.count(l) != 0; };
  for (char l : readOnly) {
    if (!isDrive(l)) return UsageError{std::string("--read-only ") + l + ": no such drive"};
  }
  for (char l : free) {
    if (!isDrive(l)) return UsageError{std::string("--free ") + l + ": no such drive"};
  }
  return config;
}

}  // namespace app
