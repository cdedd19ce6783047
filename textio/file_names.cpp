// SPDX-License-Identifier: GPL-3.0-or-later
// File names: the check, the normal form, and the binding of a name to a file variable.
#include "textio/file_names.h"

#include <cstring>

#include "rt/runtime.h"
#include "textio/files.h"

namespace textio {
namespace {

constexpr uint8_t kBaseLength = 8;
constexpr uint8_t kExtensionLength = 3;

// Letters, digits, 16 punctuation characters and every code from 127 up.
bool IsNameChar(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  if (c >= 127) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '-':
    case '@':
    case '^':
    case '_':
    case '`':
    case '{':
    case '}':
    case '~':
      return true;
    default:
      return false;
  }
}

uint8_t Upper(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

class Scanner {
 public:
  explicit Scanner(const uint8_t* name) : name_(name) {
    // A NUL within the string ends the name as the end of the string does.
    end_ = 1;
    while (end_ <= name_[0] && name_[end_] != 0) ++end_;
  }

  uint8_t Current() const { return At(pos_); }
  uint8_t Following() const { return At(pos_ + 1); }
  bool Ended() const { return pos_ >= end_; }
  void Skip() { ++pos_; }
  void Invalidate() { result_.valid = false; }

  // Appends c in place of the current character and moves on; past 83 characters the
  // character is dropped and the name is invalid.
  void Append(uint8_t c) {
    rt::PString<kMaxNameLength>& t = result_.text;
    if (t.Length() == kMaxNameLength) {
      Invalidate();
    } else {
      t.SetLength(static_cast<uint8_t>(t.Length() + 1));
      t[t.Length()] = c;
    }
    ++pos_;
  }
  void AppendCurrent() { Append(Current()); }

  // A base name or an extension: up to `keep` name characters, further ones passed over.
  unsigned NameChars(unsigned keep) {
    unsigned found = 0;
    while (IsNameChar(Current())) {
      if (found < keep) {
        Append(Upper(Current()));
      } else {
        Skip();
      }
      ++found;
    }
    return found;
  }

  ParsedName& Result() { return result_; }

 private:
  uint8_t At(unsigned i) const { return i < end_ ? name_[i] : 0; }

  const uint8_t* name_;
  unsigned end_;
  unsigned pos_ = 1;
  ParsedName result_{.valid = true, .text = {}};
};

}  // namespace

ParsedName ParseFileName(const uint8_t* name) {
  Scanner s(name);
  while (s.Current() == ' ') s.Skip();

  // A drive: the character before a colon must be a letter.
  if (!s.Ended() && s.Following() == ':') {
    uint8_t c = Upper(s.Current());
    if (c < 'A' || c > 'Z') s.Invalidate();
    s.Append(c);
    s.AppendCurrent();
  }

  bool directoryReferences = true;
  if (s.Current() == '\\') {
    // No directory reference directly after the root.
    s.AppendCurrent();
    directoryReferences = false;
  }

  for (;;) {
    if (directoryReferences) {
      bool broken = false;
      while (s.Current() == '.') {
        s.AppendCurrent();
        if (s.Current() == '.') s.AppendCurrent();
        if (s.Current() != '\\') {
          broken = true;
          break;
        }
        s.AppendCurrent();
      }
      if (broken) {
        s.Invalidate();
        break;  // to the end test
      }
    }
    if (s.Ended()) {
      // Empty, all blanks, or ending after a drive or a backslash: no file is named.
      s.Invalidate();
      return s.Result();
    }
    if (s.NameChars(kBaseLength) == 0) s.Invalidate();
    if (s.Current() == '.') {
      s.AppendCurrent();
      s.NameChars(kExtensionLength);
    }
    if (s.Current() != '\\') break;
    s.AppendCurrent();
    directoryReferences = true;
  }

  // The name ends at the end of the string or at a blank, comma, colon or slash; anything
  // behind it is ignored.
  uint8_t c = s.Current();
  if (!(s.Ended() || c == ' ' || c == ',' || c == ':' || c == '/')) s.Invalidate();
  return s.Result();
}

void BindName(rt::Program& p, FileVar f, uint16_t recordSize, const uint8_t* name) {
  ParsedName parsed = ParseFileName(name);
  const rt::PString<kMaxNameLength>& text = parsed.text;
  if (!parsed.valid) {
    char message[2 + kMaxNameLength];
    message[0] = '?';
    message[1] = ' ';
    std::memcpy(message + 2, text.Data() + 1, text.Length());
    rt::RunError(p, 'N', false, {message, 2u + text.Length()});
    return;
  }

  Attached a = AttachBlock(p, f, recordSize);
  if (!a.created) {
    // A file still open is completed before it loses its name.
    CloseFile(p, a.block);
    FreeName(p, a.block);
  }
  StoreName(p, a.block, text.Data() + 1, text.Length());
}

}  // namespace textio
