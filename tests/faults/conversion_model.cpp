// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion_model.h"

#include <cstdint>

namespace faults {
namespace {

struct Failure {
  char letter;
  int ioCode;
  std::string name;
};

// A text file open for reading: the lazy look-ahead over line ends and Ctrl-Z.
class TextReader {
 public:
  TextReader(const std::string& bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  bool AtEnd() {
    if (pending_) Fetch();
    return atEof_;
  }
  uint8_t Peek() {
    if (pending_) Fetch();
    return look_;
  }
  void Advance() {
    if (pending_) Fetch();
    if (atEof_) throw Failure{'F', 5, name_};
    pending_ = true;
  }
  // At most n characters of the current line; the line end stays the look-ahead.
  std::string ReadString(size_t n) {
    std::string s;
    if (pending_) Fetch();
    while (!atLineEnd_) {
      s.push_back(static_cast<char>(look_));
      if (s.size() == n) {
        pending_ = true;
        break;
      }
      Fetch();
    }
    return s;
  }
  // The end of a READLN: the rest of the line and its end are consumed.
  void EndReadLine() {
    if (pending_) Fetch();
    for (;;) {
      if (atEof_) throw Failure{'F', 5, ""};
      if (atLineEnd_) {
        pending_ = true;
        return;
      }
      Fetch();
    }
  }

 private:
  // Once at its end, nothing more is read: no byte after a Ctrl-Z, ever.
  void Fetch() {
    pending_ = false;
    if (atEof_) return;
    for (;;) {
      if (ctrlZ_) {
        ctrlZ_ = false;
        atEof_ = true;
        return;
      }
      if (pos_ >= bytes_.size()) {
        atEof_ = true;
        look_ = ' ';
        atLineEnd_ = true;
        return;
      }
      const uint8_t b = static_cast<uint8_t>(bytes_[pos_++]);
      look_ = b;
      if (b == 0x1A) {
        if (atLineEnd_) {
          atEof_ = true;
        } else {
          ctrlZ_ = true;
          look_ = ' ';
          atLineEnd_ = true;
        }
        return;
      }
      if (b == '\n') {
        if (atLineEnd_ && lineEnd_ == '\r') continue;  // the LF of a CR LF
        lineEnd_ = '\n';
        look_ = ' ';
        atLineEnd_ = true;
        return;
      }
      if (b == '\r') {
        lineEnd_ = '\r';
        look_ = ' ';
        atLineEnd_ = true;
        return;
      }
      atLineEnd_ = false;
      return;
    }
  }

  const std::string& bytes_;
  std::string name_;
  size_t pos_ = 0;
  uint8_t look_ = ' ';
  char lineEnd_ = 0;
  bool pending_ = true, atEof_ = false, atLineEnd_ = true, ctrlZ_ = false;
};

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// A continuable failure: fatal without questions; with them (answered yes) its letter is
// noted and the operation goes on.
void Continuable(char letter, std::string* continued) {
  if (!continued) throw Failure{letter, 0, ""};
  continued->push_back(letter);
}

long ReadInteger(TextReader& f, std::string* continued) {
  uint8_t c = f.Peek();
  while (c == ' ' || c == '\t') {
    f.Advance();
    c = f.Peek();
  }
  const bool negative = c == '-';
  if (c == '-' || c == '+') {
    f.Advance();
    c = f.Peek();
  }
  long m = 0;
  if (!IsDigit(c)) {
    // Going on, the offending character is passed over; digits right after it count.
    Continuable('R', continued);
    f.Advance();
    c = f.Peek();
  }
  while (IsDigit(c)) {
    const long d = c - '0';
    if (m > 214748364 || (m == 214748364 && d >= 8)) {
      // Going on, the digits so far are the number; this digit stays unread.
      Continuable('R', continued);
      break;
    }
    m = 10 * m + d;
    f.Advance();
    c = f.Peek();
  }
  return negative ? -m : m;
}

}  // namespace

// The failure that ended a model run, in its result.
template <typename Result>
void Record(Result& r, const Failure& failure) {
  r.failed = true;
  r.letter = failure.letter;
  r.ioCode = failure.ioCode;
  r.name = failure.name;
}

ModelResult ModelConversion(const std::string& content, const std::string& name, char letter,
                            const std::set<long>& exempt, bool questions) {
  ModelResult r;
  std::string* continued = questions ? &r.continued : nullptr;
  TextReader f(content, name);
  try {
    while (!f.AtEnd()) {
      const long n = ReadInteger(f, continued);
      while (f.Peek() <= 32) f.Advance();
      const std::string text = f.ReadString(80);
      f.EndReadLine();
      r.copy += std::to_string(n) + "\t";
      if (!(n >= 0 && n <= 71 && exempt.count(n))) r.copy += std::string(1, letter) + ":";
      r.copy += text + "\r\n";
    }
  } catch (const Failure& failure) {
    Record(r, failure);
  }
  return r;
}

ExemptionsResult ModelExemptions(const std::string& content, bool questions) {
  ExemptionsResult r;
  std::string* continued = questions ? &r.continued : nullptr;
  TextReader f(content, "MALVORIN.DAT");
  try {
    // One number from every line that holds a digit, starting at its first digit.
    while (!f.AtEnd() && !IsDigit(f.Peek())) f.Advance();
    while (!f.AtEnd()) {
      const long n = ReadInteger(f, continued);
      f.EndReadLine();
      while (!f.AtEnd() && !IsDigit(f.Peek())) f.Advance();
      // Going on, a number out of range is left out.
      if (n < 0 || n > 71) {
        Continuable('V', continued);
      } else {
        r.exempt.insert(n);
      }
    }
  } catch (const Failure& failure) {
    Record(r, failure);
  }
  return r;
}

}  // namespace faults
