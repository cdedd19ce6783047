// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run would read of the list file DIR, without running it: the catalogues it names, in
// the program's order and by the program's rule for where the list ends, each with the names
// the run opens and creates.
#include <string>
#include <vector>

#include "app/drive_set.h"
#include "dos/error_or.h"
#include "dos/machine_config.h"

namespace app {

struct ListedCatalogue {
  std::string source;  // the name the run opens, drive letter in front ("E:SUB\A.DIR")
  std::string copy;    // the name the run creates, in the current directory ("SUB\A.DIR")
};

// Why the list ends where it does.
enum class ListEnd {
  kEndOfFile,     // every name was a catalogue's: the run ends normally
  kNotCatalogue,  // a name that is no catalogue's (`name`): the run ends normally before it
  kEmptyName,     // DIR begins with a separator: the first name is empty, nothing is converted
  kNoLetter,      // the command tail has no letter: the run stops at once (error N)
  kNoList,        // DIR cannot be opened (`error`): the run stops
  kInvalidName,   // a catalogue name that is no valid file name (`name`): the run stops there
  kOverlongName,  // a catalogue name longer than the run keeps (`name`): the run stops there
};

struct CatalogueList {
  char letter = ' ';     // the drive letter the run takes from its command tail, as typed
  std::string listPath;  // "E:DIR"
  std::vector<ListedCatalogue> catalogues;
  ListEnd end = ListEnd::kEndOfFile;
  std::string name;  // the name that ends the list, as read
  dos::DosError error = dos::DosError::kFileNotFound;
};

// Throws std::invalid_argument when the letter's drive cannot be made.
CatalogueList ReadCatalogueList(const dos::MachineConfig& config, DriveSet& drives);

// The drive a DOS name lies on (upper case, C for none) and its parts, or the DOS error of
// the name itself.
struct PlacedName {
  char drive = 'C';
  dos::DosParts parts;
};
dos::ErrorOr<PlacedName> PlaceName(const std::string& name);

}  // namespace app
