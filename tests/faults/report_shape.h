// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads what a run wrote to its standard error handle as a sequence of the run-time's reports,
// exactly in their shape, and says where it is not.
#include <string>
#include <string_view>
#include <vector>

namespace faults {

struct Report {
  enum class Kind { kPlain, kDos, kIo, kName };
  Kind kind = Kind::kPlain;
  char letter = 0;
  int dosCode = 0;         // kDos
  int dosFunction = 0;     // kDos: the function number, the high byte
  int ioCode = 0;          // kIo
  std::string name;        // the file named (kDos, kIo) or the invalid name (kName)
  bool asked = false;      // the question followed
  bool continued = false;  // and was answered yes
};

struct ParseResult {
  std::vector<Report> reports;
  std::string error;  // empty when everything was a well-formed report
  bool ok() const { return error.empty(); }
};

// questions: the question may follow a report. Keys that are no answer are erased with BS,
// blank, BS; a yes is followed by CR LF; a no is followed by the end or by a report that the
// closing of the files raised; the break of an input that ended ends the text there. Without
// questions, anything but reports is an error.
ParseResult ParseReports(std::string_view text, bool questions = false);

}  // namespace faults
