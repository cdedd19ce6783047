// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stopping_line.h"

#include <cstdint>
#include <vector>

#include "textio/numbers.h"

namespace app {
namespace {

constexpr char kCtrlZ = 0x1A;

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

// The run of digits at `at` as the reader takes it; none where it is above the largest number.
std::optional<uint32_t> NumberAt(std::string_view line, size_t at) {
  uint32_t m = 0;
  for (; at < line.size() && IsDigit(line[at]); ++at) {
    const auto d = static_cast<uint8_t>(line[at] - '0');
    if (textio::DigitOverflows(m, d)) return std::nullopt;
    m = 10 * m + d;
  }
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
    const std::optional<uint32_t> number = NumberAt(line, at);
    const size_t here = !number ? 2 : *number > 71 ? 1 : 0;
    if (nth < reports + here) return FileLine{i + 1, line};
    reports += here;
  }
  return std::nullopt;
}

namespace {

// A text file read as the text layer reads it, one look-ahead at a time: a line end (CR, LF or
// CR LF) looks like a blank, and so does the end; a Ctrl-Z ends the data, and one that directly
// follows a line end is itself the look-ahead at the end.
class TextReader {
 public:
  explicit TextReader(std::string_view bytes) : bytes_(bytes) { Look(); }

  bool AtEnd() const { return end_; }
  bool AtLineEnd() const { return lineEnd_; }
  char Peek() const { return c_; }
  // False at the end, where the program's advance is the fatal End-of-file.
  bool Advance() {
    if (end_) return false;
    if (lineEnd_) {
      ++line_;
      lineStart_ = next_;
    }
    afterLineEnd_ = lineEnd_;
    at_ = next_;
    Look();
    return true;
  }
  FileLine Line() const {
    const size_t stop = bytes_.find_first_of("\r\n", lineStart_);
    return {line_, std::string(bytes_.substr(lineStart_, stop - lineStart_))};
  }

 private:
  void Look() {
    lineEnd_ = true;
    c_ = ' ';
    if (cut_ || at_ >= bytes_.size()) {
      end_ = true;
      return;
    }
    const char b = bytes_[at_];
    if (b == kCtrlZ) {
      if (afterLineEnd_) {
        end_ = true;
        c_ = kCtrlZ;
      }
      cut_ = true;  // within a line, a line end first, then the end
      return;
    }
    next_ = at_ + 1;
    if (b == '\r' && next_ < bytes_.size() && bytes_[next_] == '\n') ++next_;
    if (b != '\r' && b != '\n') {
      lineEnd_ = false;
      c_ = b;
    }
  }

  std::string_view bytes_;
  size_t at_ = 0, next_ = 0;
  size_t line_ = 1, lineStart_ = 0;
  char c_ = ' ';
  bool lineEnd_ = true, end_ = false, cut_ = false;
  bool afterLineEnd_ = true;  // the start of the file counts as after one
};

}  // namespace

std::optional<FileLine> CatalogueLineOfReport(std::string_view bytes, size_t nth) {
  TextReader r(bytes);
  size_t reports = 0;
  while (!r.AtEnd()) {
    // The entry's number: blanks and TABs passed, a sign, digits.
    while (r.Peek() == ' ' || r.Peek() == '\t') {
      if (!r.Advance()) return std::nullopt;
    }
    if ((r.Peek() == '+' || r.Peek() == '-') && !r.Advance()) return std::nullopt;
    bool digits = IsDigit(r.Peek());
    if (!digits) {
      if (reports++ == nth) return r.Line();
      if (!r.Advance()) return std::nullopt;  // going on passes the character
      digits = IsDigit(r.Peek());
    }
    for (uint32_t m = 0; digits && IsDigit(r.Peek()); r.Advance()) {
      const auto d = static_cast<uint8_t>(r.Peek() - '0');
      if (textio::DigitOverflows(m, d)) {
        if (reports++ == nth) return r.Line();
        break;  // going on ends the number there
      }
      m = 10 * m + d;
    }
    // The separators, then the text to the end of its line and the line end.
    while (static_cast<unsigned char>(r.Peek()) <= 32) {
      if (!r.Advance()) return std::nullopt;
    }
    while (!r.AtLineEnd()) r.Advance();
    if (!r.Advance()) return std::nullopt;
  }
  return std::nullopt;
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
