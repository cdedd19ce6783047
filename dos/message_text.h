// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of the command's own lines about the host (usage errors, hints, the unpacking
// progress line): the host's reasons in the lower case of every other reason, and names from a
// disc, an archive, a sheet or the command line shown so that a terminal cannot take them for
// its controls. The program's own output never passes through here: it stays the program's bytes.
#include <string>
#include <string_view>

namespace dos {

// strerror's words for an errno value, their first letter in lower case ("no such file or
// directory").
std::string HostReason(int error);

// `text` with each control character (C0, DEL and C1) and each byte that begins no UTF-8
// character as GNU tools show them in a name: \a \b \t \n \v \f \r, else \ooo in octal.
// Printable UTF-8 stays as it is.
std::string Visible(std::string_view text);

}  // namespace dos
