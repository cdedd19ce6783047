// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What converting one catalogue must give, worked out here independently of the program, from
// the rules of text files, integer reading and the conversion, for comparing whole runs with.
#include <set>
#include <string>

namespace faults {

struct ModelResult {
  std::string copy;  // the converted lines written before the run stopped, or all of them
  bool failed = false;
  // The failure, when there is one: the letter, and for an I/O error its code and file name.
  char letter = 0;
  int ioCode = 0;
  std::string name;
  std::string continued;  // the letters of the continuable failures gone on from, in order
};

// The catalogue `content` read as the file `name` (E:A.DIR), converted for drive letter
// `letter` with the exempt numbers given. Without questions a continuable failure is fatal;
// with them every question is answered yes.
ModelResult ModelConversion(const std::string& content, const std::string& name, char letter,
                            const std::set<long>& exempt, bool questions = false);

struct ExemptionsResult {
  std::set<long> exempt;
  bool failed = false;
  char letter = 0;
  int ioCode = 0;
  std::string name;
  std::string continued;
};

// The exempt numbers that the malvorin.dat `content` gives, or the failure it meets.
ExemptionsResult ModelExemptions(const std::string& content, bool questions = false);

}  // namespace faults
