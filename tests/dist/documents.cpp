// SPDX-License-Identifier: GPL-3.0-or-later
#include "dist/documents.h"

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

namespace dist {
namespace {

// The text from the line `heading` up to `next`, which begins the following part.
std::string Part(const std::string& text, const std::string& heading, const std::string& next) {
  const size_t start = text.find(heading);
  if (start == std::string::npos) return "";
  const size_t end = text.find(next, start + heading.size());
  return text.substr(start + heading.size(),
                     end == std::string::npos ? std::string::npos : end - start - heading.size());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || c == '-';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The option's name at `at` ("--memory"), and whether a blank and a value follow it.
std::pair<std::string, bool> NameAt(const std::string& text, size_t at) {
  size_t end = at;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  const bool value = end + 1 < text.size() && text[end] == ' ' && text[end + 1] != ' ';
  return {text.substr(at, end - at), value};
}

// The values that the text names "default X" (5, 640, 5.0).
std::set<std::string> Defaults(const std::string& text) {
  std::set<std::string> found;
  const std::string kDefault = "default ";
  for (size_t at = text.find(kDefault); at != std::string::npos; at = text.find(kDefault, at)) {
    at += kDefault.size();
    size_t end = at;
    while (end < text.size() && (IsDigit(text[end]) || (text[end] == '.' && end + 1 < text.size() &&
                                                        IsDigit(text[end + 1]) && end > at))) {
      ++end;
    }
    if (end > at) found.insert(text.substr(at, end - at));
  }
  return found;
}

// The whole numbers of the text (the 130 of "130 when", not the 4 of "4Ch").
std::set<std::string> Numbers(const std::string& text) {
  std::set<std::string> found;
  for (size_t i = 0; i < text.size();) {
    if (!IsDigit(text[i]) || (i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]))) {
      found.insert(text.substr(i, end - i));
    }
    i = end;
  }
  return found;
}

// The roff text as it reads: "\-" is a hyphen.
std::string Plain(std::string roff) {
  for (size_t i; (i = roff.find("\\-")) != std::string::npos;) roff.replace(i, 2, "-");
  return roff;
}

// The page's entries of one section: the first line after each .TP names the entry; the
// entry's text runs to the next .TP.
std::vector<std::pair<std::string, std::string>> PageEntries(const std::string& page,
                                                             const std::string& section) {
  std::vector<std::pair<std::string, std::string>> entries;
  const std::vector<std::string> lines = Lines(Part(page, "\n.SH " + section + "\n", "\n.SH "));
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    std::string text;
    for (size_t j = i + 2; j < lines.size() && lines[j] != ".TP"; ++j) text += lines[j] + "\n";
    entries.emplace_back(Plain(lines[i + 1]), Plain(text));
  }
  return entries;
}

}  // namespace

ShellResult Shell(const std::string& command) {
  ShellResult result{-1, ""};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  const int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

Options HelpOptions(const std::string& help) {
  // Each option's line begins with two blanks and the option; its text runs to the next one.
  Options options;
  Option* current = nullptr;
  for (const std::string& line : Lines(Part(help, "\nOptions:\n", "\n\n"))) {
    // "  --memory KB", or "  -h, --help" with the one-letter form first.
    const size_t at = line.rfind("  --", 0) == 0 ? 2 : line.rfind(", --", 5) == 4 ? 6 : 0;
    if (line.rfind("  -", 0) == 0 && at != 0) {
      const auto [name, value] = NameAt(line, at);
      current = &options[name];
      current->takesValue = value;
    }
    if (current != nullptr) current->defaults.merge(Defaults(line));
  }
  return options;
}

Options PageOptions(const std::string& page) {
  // ".BI --memory " KB"": the option in bold, its value in italics.
  Options options;
  for (const auto& [line, text] : PageEntries(page, "OPTIONS")) {
    // ".BR -h , --help": the one-letter form first.
    const size_t at = line.rfind(".B --", 0) == 0    ? 3
                      : line.rfind(".BI --", 0) == 0 ? 4
                      : line.rfind(".BR -", 0) == 0  ? line.find(" --") + 1
                                                     : 0;
    if (at == 0) continue;
    const auto [name, value] = NameAt(line, at);
    options[name] = {value && line[at + name.size() + 1] == '"', Defaults(text)};
  }
  return options;
}

Options ReadmeOptions(const std::string& readme) {
  // A row of the table: | `--memory KB` | meaning |, where one row may name two options.
  Options options;
  for (const std::string& line : Lines(Part(readme, "\n## Usage\n", "\n## "))) {
    if (line.rfind("| `--", 0) != 0) continue;
    const size_t cell = line.find(" | ", 2);
    for (size_t at = line.find("`--"); at < cell; at = line.find("`--", at + 1)) {
      const auto [name, value] = NameAt(line, at + 1);
      options[name] = {value, Defaults(line.substr(cell))};
    }
  }
  return options;
}

std::set<std::string> HelpExitStatuses(const std::string& help) {
  const std::string text = Part(help, "\nExit status:", "\n\n");
  std::set<std::string> statuses = Numbers(text);
  if (text.find("return code") != std::string::npos) statuses.insert("other");
  if (text.find("that same signal") != std::string::npos) statuses.insert("signal");
  return statuses;
}

std::set<std::string> PageExitStatuses(const std::string& page) {
  std::set<std::string> statuses;
  for (const auto& [name, text] : PageEntries(page, "EXIT STATUS")) statuses.insert(name.substr(3));
  return statuses;
}

std::set<std::string> ReadmeExitStatuses(const std::string& readme) {
  // A row of the table: | 130 | meaning |.
  std::set<std::string> statuses;
  for (const std::string& line : Lines(Part(readme, "\n## Exit status\n", "\n## "))) {
    const size_t cell = line.find(" | ", 2);
    if (line.rfind("| ", 0) != 0 || cell == std::string::npos) continue;
    const std::string status = line.substr(2, cell - 2);
    if (status == "other" || status == "signal" ||
        (!status.empty() && Numbers(status).count(status))) {
      statuses.insert(status);
    }
  }
  return statuses;
}

}  // namespace dist
