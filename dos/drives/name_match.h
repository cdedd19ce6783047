#pragma once
// How a DOS name part compares with a host name: A-Z match a-z, bytes 128-255 only
// themselves, and a part that ends in a full stop is the part without it.
#include <cstddef>
#include <string_view>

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

}  // namespace dos
