// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File failures: the DOS error report (code 0) or a numbered I/O error, naming the file. The
// file layer raises them, so their texts are its own; the report goes out through
// rt::RunError.
#include <cstdint>
#include <string_view>

#include "dos/conventional_memory.h"
#include "rt/program.h"

namespace textio {

// file: the TextFile block concerned, or a null pointer for none.
void ReportIoError(rt::Program& p, uint8_t ioErrorCode, bool continuable, dos::FarPtr file);

// The keyed tables; a key that is not in a table gives the empty text.
std::string_view DosErrorName(uint16_t code);
std::string_view DosFunctionName(uint8_t function);
std::string_view IoErrorText(uint8_t code);

}  // namespace textio
