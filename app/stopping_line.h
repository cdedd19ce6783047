// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line of a text file at which the program stopped reading it, found from the bytes it read
// and the reports it gave about them: lines end at CR, LF or CR LF, a Ctrl-Z ends the data.
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct FileLine {
  size_t number = 0;  // counted from 1
  std::string text;   // without its line end
};

// malvorin.dat: the line whose number the `nth` (from 0) of the reports R and V about the
// file was about. Each line that holds a digit gives one number, its first run of digits: one
// above 2147483647 is an R and, once the user goes on, a V for the digits read so far; one
// above 71 a V.
std::optional<FileLine> ExemptionLineOfReport(std::string_view bytes, size_t nth);
// A catalogue: the line of the entry that the `nth` (from 0) R about the file was about, an entry
// whose number cannot be read (no digit where it must start, or above 2147483647). After each
// R the program goes on as the user's Y has it go on.
std::optional<FileLine> CatalogueLineOfReport(std::string_view bytes, size_t nth);

// How a text file ends, for the report End-of-file: its last line, and whether the data ends
// within it (with no line end and no Ctrl-Z after it).
struct FileEnd {
  FileLine last;             // the last line that holds more than blanks
  bool withinLine = false;   // the data ends within that line
  bool onlyANumber = false;  // that line holds an entry number and nothing after it
  size_t lines = 0;          // the file's lines, an empty last one included
};
FileEnd EndOfFile(std::string_view bytes);

}  // namespace app
