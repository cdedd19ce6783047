// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/drives/name_match.h"

#include <algorithm>

namespace dos {

std::vector<std::string> MatchingEntries(const std::vector<std::string>& entries,
                                         std::string_view part) {
  part = WithoutTrailingDot(part);
  std::vector<std::string> exact, other;
  for (const std::string& entry : entries) {
    if (entry == part) {
      exact.push_back(entry);
    } else if (SameIgnoringAsciiCase(entry, part)) {
      other.push_back(entry);
    }
  }
  // std::string compares as unsigned bytes, which is the byte order wanted here.
  std::sort(other.begin(), other.end());
  exact.insert(exact.end(), other.begin(), other.end());
  return exact;
}

std::string NewFileName(std::string_view part) {
  std::string name(WithoutTrailingDot(part));
  for (char& c : name) c = UpperAscii(c);
  return name;
}

}  // namespace dos
