// SPDX-License-Identifier: GPL-3.0-or-later
#include "report_shape.h"

#include <cctype>

#include "support/report_texts.h"

namespace faults {
namespace {

using support::DosErrorNameOf;
using support::DosFunctionNameOf;
using support::IoErrorTextOf;

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kQuestion = "Continue ? (Y/N) ";
constexpr std::string_view kDosCode = " DOS error code: ";
constexpr std::string_view kFromFunction = "  from function: ";

bool IsUpperHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}
int HexValue(char c) {
  return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The file names that reports carry hold no control characters.
bool IsPlainName(std::string_view s) {
  for (unsigned char c : s)
    if (c < 32) return false;
  return true;
}

std::string ParseMessage(std::string_view m, Report& r) {
  if (m.substr(0, kDosCode.size()) == kDosCode) {
    r.kind = Report::Kind::kDos;
    m.remove_prefix(kDosCode.size());
    if (m.size() < 2 || !std::isdigit(static_cast<unsigned char>(m[1])) ||
        !(m[0] == ' ' || std::isdigit(static_cast<unsigned char>(m[0]))))
      return "malformed DOS error code";
    r.dosCode = (m[0] == ' ' ? 0 : (m[0] - '0') * 10) + (m[1] - '0');
    if (m[0] == '0') return "DOS error code with a leading zero";
    m.remove_prefix(2);
    std::string_view name = DosErrorNameOf(r.dosCode);
    if (m.substr(0, name.size()) != name || m.substr(name.size(), 2) != kCrLf)
      return "wrong text after DOS error code " + std::to_string(r.dosCode);
    m.remove_prefix(name.size() + 2);
    if (m.substr(0, kFromFunction.size()) != kFromFunction) return "missing function line";
    m.remove_prefix(kFromFunction.size());
    if (m.size() < 2 || !IsUpperHex(m[0]) || !IsUpperHex(m[1])) return "malformed function";
    r.dosFunction = HexValue(m[0]) * 16 + HexValue(m[1]);
    m.remove_prefix(2);
    std::string_view fn = DosFunctionNameOf(r.dosFunction);
    if (m.substr(0, fn.size()) != fn || m.substr(fn.size(), 2) != kCrLf)
      return "wrong text after function " + std::to_string(r.dosFunction);
    m.remove_prefix(fn.size() + 2);
    if (!IsPlainName(m)) return "file name with control characters";
    r.name = std::string(m);
    return r.letter == 'D' ? "" : "DOS error report with letter " + std::string(1, r.letter);
  }
  if (m.substr(0, 2) == "? ") {
    r.kind = Report::Kind::kName;
    r.name = std::string(m.substr(2));
    return r.letter == 'N' ? "" : "name report with letter " + std::string(1, r.letter);
  }
  // A numbered I/O error: the longest text that starts the message ("No reset" is a prefix
  // of "No reset/rewrite").
  int best = 0;
  for (int code = 1; code <= 15; ++code) {
    std::string_view t = IoErrorTextOf(code);
    if (m.substr(0, t.size()) == t && (best == 0 || t.size() > IoErrorTextOf(best).size()))
      best = code;
  }
  if (best == 0) return "unknown message: " + std::string(m);
  r.kind = Report::Kind::kIo;
  r.ioCode = best;
  r.name = std::string(m.substr(IoErrorTextOf(best).size()));
  if (!IsPlainName(r.name)) return "file name with control characters";
  return r.letter == 'F' ? "" : "I/O error report with letter " + std::string(1, r.letter);
}

}  // namespace

ParseResult ParseReports(std::string_view text, bool questions) {
  ParseResult result;
  size_t pos = 0;
  auto fail = [&](const std::string& why) {
    result.error = why + " at byte " + std::to_string(pos);
    return result;
  };
  while (pos < text.size()) {
    if (text.substr(pos, 2) != kCrLf) return fail("a report must start with CR LF");
    size_t line = text.find("\r\nError ", pos);
    if (line == std::string_view::npos) return fail("no Error line");
    Report r;
    std::string_view message;
    if (line != pos) message = text.substr(pos + 2, line - pos - 2);
    // CR LF, "Error ", the letter, " at address ", five digits, CR LF: 28 bytes.
    std::string_view tail = text.substr(line, 28);
    if (tail.size() != 28 || tail.substr(9, 12) != " at address " || tail.substr(26, 2) != kCrLf)
      return fail("malformed Error line");
    r.letter = tail[8];
    if (r.letter < 'A' || r.letter > 'Z') return fail("error letter not a capital");
    for (char c : tail.substr(21, 5))
      if (!IsUpperHex(c)) return fail("address not five upper-case hexadecimal digits");
    if (!message.empty()) {
      std::string why = ParseMessage(message, r);
      if (!why.empty()) return fail(why);
    }
    pos = line + 28;
    if (questions && text.substr(pos, kQuestion.size()) == kQuestion) {
      pos += kQuestion.size();
      r.asked = true;
      while (text.substr(pos, 3) == "\b \b") pos += 3;
      // After a no, the closing of every file may still report, and that report begins with
      // CR LF as a yes does: a yes's CR LF is followed by the end or by the next CR LF.
      const bool yes = text.substr(pos, 2) == kCrLf &&
                       (pos + 2 == text.size() || text.substr(pos + 2, 2) == kCrLf);
      if (yes) {
        pos += 2;
        r.continued = true;
      } else if (pos != text.size() && text.substr(pos, 2) != kCrLf) {
        return fail("question neither answered nor last");
      }
    }
    result.reports.push_back(r);
  }
  return result;
}

}  // namespace faults
