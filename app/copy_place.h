// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a run's copy of a catalogue goes on this machine, and what keeps it from being made.
#include <string>

#include "app/drive_set.h"

namespace app {

struct CopyPlace {
  char drive = 'C';
  dos::DosParts parts;  // the copy's name on its drive
  std::string
      hostPath;         // the file the run's create writes, or would write once its folder is there
  std::string problem;  // why the create cannot be made now; empty when it can
  bool folderMissing = false;  // a folder on the way is not there
};

CopyPlace PlaceOfCopy(const std::string& copy, DriveSet& drives);

// The parts as the host names them once made ("SUB/TEXTS.DIR"), and the folder they lie in.
std::string HostNames(const dos::DosParts& parts, const dos::CodePage& names);
std::string FolderOf(const dos::DosParts& parts, const dos::CodePage& names);

}  // namespace app
