// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole numbers in text: signed 32-bit, decimal.
#include <cstdint>

#include "rt/program.h"

namespace textio {

int32_t ReadInteger(rt::Program& p);
// Goes on with a ReadInteger of the current file that has taken digits worth `magnitude`, the
// last of them the look-ahead, and whose next step is the fetch after it.
int32_t ResumeReadInteger(rt::Program& p, bool negative, uint32_t magnitude);
void WriteInteger(rt::Program& p, int32_t value, uint8_t width);
// out receives a length-prefixed string; it must hold capacity + 1 bytes.
void IntegerToText(rt::Program& p, int32_t value, uint8_t capacity, uint8_t* out);

}  // namespace textio
