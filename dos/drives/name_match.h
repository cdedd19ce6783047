// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a DOS name part compares with a host name. A host name that is UTF-8 is compared as
// its characters in the code page, composed (NFC: A and a combining diaeresis are Ä), without
// regard to case: A-Z match a-z, and each letter of the code page matches its other case
// there. A host name that is not UTF-8 is compared by its bytes: A-Z match a-z, bytes 128-255
// only themselves. A host name with a character the code page lacks matches nothing. A part that ends in a full stop is the part without it. The one
// statement of that rule, for every kind of drive and every index of names.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/code_page.h"

namespace dos {

inline char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// "X." is "X" to DOS; "." and ".." keep their meaning.
inline std::string_view WithoutTrailingDot(std::string_view part) {
  if (part.size() > 1 && part.back() == '.' && part != "..") part.remove_suffix(1);
  return part;
}

inline std::string UpperAscii(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

// What a host name is compared by: its DOS name folded to upper case, and whether it is read
// by its bytes (then only A-Z are folded).
struct NameKey {
  std::string dos;     // the DOS name, as the code page spells it
  std::string folded;  // the same in upper case
  bool bytes = false;
};

// None for a host name that has no DOS name.
std::optional<NameKey> KeyOfHostName(const CodePage& codePage, std::string_view host);

// The folded forms of a DOS name part, as a host name read as text and one read by its bytes
// would have it; the same for a part without bytes 128-255.
struct PartKeys {
  PartKeys(const CodePage& codePage, std::string_view part)
      : text(codePage.Upper(part)), bytes(UpperAscii(part)) {}
  const std::string& For(const NameKey& key) const { return key.bytes ? bytes : text; }
  std::string text;
  std::string bytes;
};

// A hash of a folded name.
inline uint32_t FoldedHash(std::string_view folded) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : folded) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Every entry that a DOS name part matches, the preferred first: exact matches (the entry's
// DOS name is the part), then the others, each in byte order.
std::vector<std::string> MatchingEntries(const std::vector<std::string>& entries,
                                         std::string_view part,
                                         const CodePage& codePage = CodePage::Default());

// The host name DOS gives a new file: the part in upper case, without a trailing full stop,
// in UTF-8 (a byte that the code page leaves undefined stays itself).
std::string NewFileName(std::string_view part, const CodePage& codePage = CodePage::Default());

}  // namespace dos
