// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole numbers in text: signed 32-bit, decimal.
#include <cstdint>

#include "rt/program.h"

namespace textio {

// Whether the digit d, taken after digits worth `magnitude`, would carry the number above
// 2147483647: the reader asks before it multiplies, so the magnitude never overflows.
constexpr bool DigitOverflows(uint32_t magnitude, uint8_t d) {
  constexpr uint32_t kLastSafeMagnitude = 214748364;
  constexpr uint8_t kLargestLastDigit = 7;
  return magnitude > kLastSafeMagnitude ||
         (magnitude == kLastSafeMagnitude && d > kLargestLastDigit);
}

int32_t ReadInteger(rt::Program& p);
// Goes on with a ReadInteger of the current file that has taken digits worth `magnitude`, the
// last of them the look-ahead, and whose next step is the fetch after it.
int32_t ResumeReadInteger(rt::Program& p, bool negative, uint32_t magnitude);
void WriteInteger(rt::Program& p, int32_t value, uint8_t width);
// out receives a length-prefixed string; it must hold capacity + 1 bytes.
void IntegerToText(rt::Program& p, int32_t value, uint8_t capacity, uint8_t* out);

}  // namespace textio
