// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Media told by the ends of their names, as the tools that write them name them.
#include <algorithm>
#include <string_view>

namespace dos {

inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether name ends in `extension` (given in lower case), A-Z taken as a-z.
inline bool HasExtension(std::string_view name, std::string_view extension) {
  if (name.size() < extension.size()) return false;
  return std::equal(extension.begin(), extension.end(), name.end() - extension.size(),
                    [](char e, char n) { return e == LowerAscii(n); });
}

// Whether two names of media files are the same with A-Z taken as a-z, as the tools that
// write them on Windows see them.
inline bool SameCaseAside(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace dos
