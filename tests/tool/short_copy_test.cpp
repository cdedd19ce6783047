// SPDX-License-Identifier: GPL-3.0-or-later
// The short copies of a line's pieces move every byte asked for and touch nothing else, for
// every length, as their overlapping and clamped moves must.
#include "tool/fast_path/short_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint8_t kGuard = 0xEE;

struct Case {
  const char* name;
  void (*copy)(uint8_t*, const uint8_t*, uint32_t);
  uint32_t longest;
};

const Case kCopies[] = {
    {"CopyUpTo16", [](uint8_t* t, const uint8_t* f, uint32_t n) { tool::CopyUpTo16(t, f, n); }, 16},
    {"CopyShort", [](uint8_t* t, const uint8_t* f, uint32_t n) { tool::CopyShort(t, f, n); }, 300},
    {"CopyText", [](uint8_t* t, const uint8_t* f, uint32_t n) { tool::CopyText(t, f, n); }, 300},
};

TEST(ShortCopies, MoveExactlyTheBytesAskedFor) {
  std::vector<uint8_t> from(320);
  for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint8_t>(i * 7 + 1);
  for (const Case& c : kCopies) {
    for (uint32_t n = 0; n <= c.longest; ++n) {
      std::vector<uint8_t> to(n + 64, kGuard);
      c.copy(to.data() + 32, from.data(), n);
      for (uint32_t i = 0; i < to.size(); ++i) {
        const bool inside = i >= 32 && i < 32 + n;
        ASSERT_EQ(to[i], inside ? from[i - 32] : kGuard)
            << c.name << ", " << n << " bytes, at " << i;
      }
    }
  }
}

}  // namespace
