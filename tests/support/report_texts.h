// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the reports, as the tests expect them: the one copy that every test's oracle
// reads, kept apart from the system's own tables so that a wrong text there shows.
#include <string_view>

namespace support {

// " File not found" and the other names DOS error codes get; "" for a code without one.
std::string_view DosErrorNameOf(int code);
// " Open" and the other names of DOS functions; "" for a function without one.
std::string_view DosFunctionNameOf(int function);
// The text of numbered I/O error `code` (1 to 15); "" for any other.
std::string_view IoErrorTextOf(int code);

}  // namespace support
