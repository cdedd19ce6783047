// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Length-prefixed strings: a count byte, then up to N characters. The system's strings are
// these, never NUL-terminated; N is at most 255.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rt {

template <size_t N>
struct PString {
  static_assert(N >= 1 && N <= 255);
  uint8_t bytes[N + 1] = {};

  static constexpr uint8_t Capacity() { return static_cast<uint8_t>(N); }
  uint8_t Length() const { return bytes[0]; }
  void SetLength(uint8_t n) { bytes[0] = n; }
  // Characters are counted from 1, as the count byte sits at 0.
  uint8_t& operator[](size_t i) { return bytes[i]; }
  uint8_t operator[](size_t i) const { return bytes[i]; }
  uint8_t* Data() { return bytes; }
  const uint8_t* Data() const { return bytes; }
  std::string_view View() const { return {reinterpret_cast<const char*>(bytes + 1), bytes[0]}; }
  // Takes at most N characters of text.
  static PString From(std::string_view text) {
    PString s;
    size_t n = text.size() < N ? text.size() : N;
    std::memcpy(s.bytes + 1, text.data(), n);
    s.bytes[0] = static_cast<uint8_t>(n);
    return s;
  }
};

inline std::string_view View(const uint8_t* s) {
  return {reinterpret_cast<const char*>(s + 1), s[0]};
}

}  // namespace rt
