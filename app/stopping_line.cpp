// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stopping_line.h"

#include <cstdint>
#include <vector>

namespace app {
namespace {

constexpr char kCtrlZ = 0x1A;
constexpr uint32_t kLargest = 2147483647;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The file's lines as the text layer reads them.
std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < bytes.size() && bytes[i] != kCtrlZ; ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += bytes[i];
    }
  }
  return lines;
}

// Whether the run of digits at `at` is above the largest number the reader takes, as it tells:
// digit by digit, before it multiplies.
bool TooLarge(std::string_view line, size_t at) {
  uint32_t m = 0;
  for (; at < line.size() && IsDigit(line[at]); ++at) {
    const auto d = static_cast<uint32_t>(line[at] - '0');
    if (m > kLargest / 10 || (m == kLargest / 10 && d > kLargest % 10)) return true;
    m = 10 * m + d;
  }
  return false;
}

uint64_t ValueAt(std::string_view line, size_t at) {
  uint64_t m = 0;
  for (; at < line.size() && IsDigit(line[at]) && m <= kLargest; ++at)
    m = 10 * m + (line[at] - '0');
  return m;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::optional<FileLine> ExemptionLineOfReport(std::string_view bytes, size_t nth) {
  const std::vector<std::string> lines = Lines(bytes);
  size_t reports = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    size_t at = 0;
    while (at < line.size() && !IsDigit(line[at])) ++at;
    if (at == line.size()) continue;
    const size_t here = TooLarge(line, at) ? 2 : ValueAt(line, at) > 71 ? 1 : 0;
    if (nth < reports + here) return FileLine{i + 1, line};
    reports += here;
  }
  return std::nullopt;
}

std::optional<FileLine> FirstUnreadableEntry(std::string_view bytes) {
  const std::vector<std::string> lines = Lines(bytes);
  size_t i = 0, at = 0;
  // Blanks, TABs and line ends before a number; the separators after it, any byte up to 32.
  auto pass = [&](bool separators) {
    while (i < lines.size()) {
      const std::string& line = lines[i];
      while (at < line.size() &&
             (separators ? static_cast<unsigned char>(line[at]) <= 32 : IsBlank(line[at])))
        ++at;
      if (at < line.size() || i + 1 == lines.size()) return;
      ++i;
      at = 0;
    }
  };
  while (true) {
    pass(false);
    if (i >= lines.size() || at >= lines[i].size()) return std::nullopt;
    const std::string& line = lines[i];
    if (line[at] == '+' || line[at] == '-') ++at;
    if (at >= line.size() || !IsDigit(line[at]) || TooLarge(line, at)) {
      return FileLine{i + 1, line};
    }
    while (at < line.size() && IsDigit(line[at])) ++at;
    pass(true);
    // The entry's text is the rest of this line; the next entry begins on the next.
    ++i;
    at = 0;
  }
}

FileEnd EndOfFile(std::string_view bytes) {
  const std::vector<std::string> lines = Lines(bytes);
  FileEnd end;
  end.lines = lines.size();
  size_t last = lines.size();
  while (last > 0) {
    bool blank = true;
    for (char c : lines[last - 1]) blank = blank && static_cast<unsigned char>(c) <= 32;
    if (!blank) break;
    --last;
  }
  if (last == 0) return end;
  end.last = {last, lines[last - 1]};
  size_t data = 0;
  while (data < bytes.size() && bytes[data] != kCtrlZ) ++data;
  end.withinLine = last == lines.size() && data == bytes.size() && !lines.back().empty();
  const std::string& line = end.last.text;
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at < line.size() && (line[at] == '+' || line[at] == '-')) ++at;
  const size_t digits = at;
  while (at < line.size() && IsDigit(line[at])) ++at;
  const bool number = at > digits;
  while (at < line.size() && static_cast<unsigned char>(line[at]) <= 32) ++at;
  end.onlyANumber = number && at == line.size();
  return end;
}

}  // namespace app
