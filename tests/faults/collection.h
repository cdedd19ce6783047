// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The standard collection that the fault tests run on, and what a good run makes of it.
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace faults {

struct Catalogue {
  std::string listed;  // the name in the list file
  std::string source;  // the host file on the drive
  std::string target;  // the host file the copy is written to
  std::string content;
  std::string converted;  // what a good run writes
};

struct Collection {
  std::string list;        // the bytes of the list file DIR
  std::string exemptions;  // malvorin.dat
  std::vector<Catalogue> catalogues;

  // The whole output of a good run: the copies, in the order they are written.
  std::string Output() const;
  size_t OutputSize() const { return Output().size(); }
};

// Three catalogues of a few hundred lines, one entry text longer than 80 characters, exempt
// and negative entry numbers, and a catalogue whose host name is in lower case.
Collection StandardCollection();

// Writes the list and the catalogues into sourceDir, malvorin.dat into currentDir.
void WriteCollection(const Collection& c, const std::string& sourceDir,
                     const std::string& currentDir);

using support::HostFileExists;
using support::ReadHostFile;
using support::WriteHostFile;

}  // namespace faults
