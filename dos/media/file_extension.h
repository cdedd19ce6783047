// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Media told by the ends of their names, as the tools that write them name them.
#include <algorithm>
#include <string_view>

namespace dos {

// Whether name ends in `extension` (given in lower case), A-Z taken as a-z.
inline bool HasExtension(std::string_view name, std::string_view extension) {
  if (name.size() < extension.size()) return false;
  return std::equal(extension.begin(), extension.end(), name.end() - extension.size(),
                    [](char e, char n) {
                      return e == ((n >= 'A' && n <= 'Z') ? static_cast<char>(n - 'A' + 'a') : n);
                    });
}

}  // namespace dos
