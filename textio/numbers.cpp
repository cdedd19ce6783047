// SPDX-License-Identifier: GPL-3.0-or-later
// Whole numbers in text: reading with the integer syntax, writing right-aligned in a field.
#include "textio/numbers.h"

#include "rt/runtime.h"
#include "textio/buffer_runs.h"
#include "textio/statements.h"

namespace textio {
namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kLongestText = 11;  // -2147483648

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// AdvanceCurrent, then PeekCurrent. On a text file open for reading whose look-ahead is
// present, an ordinary byte next in the buffer is simply taken as the new look-ahead.
uint8_t Next(rt::Program& p) {
  Block b = CurrentFile(p);
  if ((b.State() & (kReadable | kFetchPending | kAtEof)) == kReadable && b.IsText() &&
      TakeOrdinaryRun(p, b, nullptr, 1) == 1) {
    return b.LookAhead();
  }
  AdvanceCurrent(p);
  return PeekCurrent(p);
}

// The leading digit of a magnitude, counted by repeated subtraction.
uint8_t CountOff(uint32_t& magnitude, uint32_t unit) {
  uint8_t digit = 0;
  while (magnitude >= unit) {
    magnitude -= unit;
    ++digit;
  }
  return digit;
}

// Four digits of a group below 10000, with 16-bit divisions only.
void SplitGroup(uint16_t group, uint8_t* digits) {
  digits[0] = static_cast<uint8_t>(group / 1000);
  group %= 1000;
  digits[1] = static_cast<uint8_t>(group / 100);
  group %= 100;
  digits[2] = static_cast<uint8_t>(group / 10);
  digits[3] = static_cast<uint8_t>(group % 10);
}

// The digits from the look-ahead c on, added to `magnitude`.
uint32_t TakeDigits(rt::Program& p, uint8_t c, uint32_t magnitude) {
  while (IsDigit(c)) {
    uint8_t d = static_cast<uint8_t>(c - '0');
    if (DigitOverflows(magnitude, d)) {
      rt::RunError(p, 'R', true);  // after Y the digit that did not fit stays unread
      break;
    }
    magnitude = 10 * magnitude + d;
    c = Next(p);
  }
  return magnitude;
}

int32_t Signed(bool negative, uint32_t magnitude) {
  int32_t value = static_cast<int32_t>(magnitude);
  return negative ? -value : value;
}

}  // namespace

int32_t ReadInteger(rt::Program& p) {
  uint8_t c = PeekCurrent(p);
  while (c == ' ' || c == kTab) c = Next(p);

  bool negative = c == '-';
  if (c == '-' || c == '+') c = Next(p);

  if (!IsDigit(c)) {
    // After Y the offending character is consumed; digits right behind it are the number.
    rt::RunError(p, 'R', true);
    c = Next(p);
  }
  return Signed(negative, TakeDigits(p, c, 0));
}

int32_t ResumeReadInteger(rt::Program& p, bool negative, uint32_t magnitude) {
  return Signed(negative, TakeDigits(p, Next(p), magnitude));
}

void WriteInteger(rt::Program& p, int32_t value, uint8_t width) {
  if (width == 0) {
    rt::RunError(p, 'W', true);
    width = 1;
  }
  uint8_t text[kLongestText + 1];
  IntegerToText(p, value, kLongestText, text);
  // A number is never cut to its field: the field grows instead.
  WritePadded(p, text, width > text[0] ? width : text[0]);
}

void IntegerToText(rt::Program& p, int32_t value, uint8_t capacity, uint8_t* out) {
  out[0] = 0;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    // A capacity of 0 has no room even for the sign.
    if (capacity == 0) {
      rt::RunError(p, 'T', true);
      return;
    }
    out[++out[0]] = '-';
    magnitude = 0u - magnitude;  // -2147483648 gives 2147483648
  }

  uint8_t digits[10];
  digits[0] = CountOff(magnitude, 1000000000);
  digits[1] = CountOff(magnitude, 100000000);
  // The remainder is below 100000000, so its quotient by 10000 fits 16 bits.
  SplitGroup(static_cast<uint16_t>(magnitude / 10000), digits + 2);
  SplitGroup(static_cast<uint16_t>(magnitude % 10000), digits + 6);

  unsigned first = 0;
  while (first < 9 && digits[first] == 0) ++first;  // the units digit always stays
  for (unsigned i = first; i < 10; ++i) {
    if (out[0] == capacity) {
      rt::RunError(p, 'T', true);
      return;
    }
    out[++out[0]] = static_cast<uint8_t>('0' + digits[i]);
  }
}

}  // namespace textio
