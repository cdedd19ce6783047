#pragma once
// Whole numbers in text: signed 32-bit, decimal.
#include <cstdint>

#include "rt/program.h"

namespace textio {

int32_t ReadInteger(rt::Program& p);
void WriteInteger(rt::Program& p, int32_t value, uint8_t width);
// out receives a length-prefixed string; it must hold capacity + 1 bytes.
void IntegerToText(rt::Program& p, int32_t value, uint8_t capacity, uint8_t* out);

}  // namespace textio
