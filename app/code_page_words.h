// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line is UTF-8 text; the program receives its words in the DOS code page.
#include <string>
#include <string_view>
#include <variant>

#include "app/options.h"
#include "dos/code_page.h"

namespace app {

// `text` in the code page: each UTF-8 character as its byte, and bytes that make no UTF-8
// character unchanged. A character the code page lacks is a usage error that names it and
// `where` it was given.
std::variant<std::string, UsageError> InCodePage(std::string_view text, std::string_view where,
                                                 const dos::CodePage& codePage);

}  // namespace app
