// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a DOS name part compares with a host name: A-Z match a-z, bytes 128-255 only
// themselves, and a part that ends in a full stop is the part without it. The one statement of
// that rule, for every kind of drive and every index of names.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// A hash under which names that differ only in the case of A-Z fall together.
struct FoldedHash {
  size_t operator()(std::string_view name) const {
    size_t h = 14695981039346656037u;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<unsigned char>(UpperAscii(c))) * 1099511628211u;
    return h;
  }
};

// Every entry that a DOS name part matches, the preferred first: exact matches, then the
// others in byte order.
std::vector<std::string> MatchingEntries(const std::vector<std::string>& entries,
                                         std::string_view part);

// The host name DOS gives a new file: the part upper case, without a trailing full stop.
std::string NewFileName(std::string_view part);

}  // namespace dos
