// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A DOS drive: something that names files by DOS paths and opens them. One class per kind of
// drive: a host directory (directory_drive.h), a disc image (image_drive.h).
//
// A kind of drive resolves names with ResolveDosPath (name_resolver.h) over its own listing of
// directories, so that every drive matches names the same way. A drive whose medium cannot be
// written answers every Create with error 5. The command's --read-only and --free apply to
// every kind of drive and are kept by the machine, not here.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/drives/open_file.h"
#include "dos/error_or.h"

namespace dos {

// The parts of a DOS name after its drive letter, in order: "\A\B.TXT" gives {"A", "B.TXT"}.
// An empty list is the drive's root (its current directory).
using DosParts = std::vector<std::string>;

class Drive {
 public:
  virtual ~Drive() = default;

  // Opens an existing file for reading: 2 when the file is missing, 3 when a directory on
  // the way is, 5 for a directory.
  virtual ErrorOr<std::unique_ptr<OpenFile>> Open(const DosParts& parts) = 0;

  // Creates the file, or empties an existing one. Before an existing file is emptied,
  // `mayTruncate` is asked with its identity; false leaves it untouched and gives error 5.
  virtual ErrorOr<std::unique_ptr<OpenFile>> Create(
      const DosParts& parts, const std::function<bool(const FileIdentity&)>& mayTruncate) = 0;

  // Where a create of the parts would write, for a command that shows what a run would do: the
  // path relative to the drive's own directory of the file they name, or of the new file a
  // create would make. 3 when a directory on the way is missing or leads out of the drive, 5
  // for a directory and on a drive that is no host directory.
  struct Place {
    std::string path;
    bool found = false;
  };
  virtual ErrorOr<Place> Locate(const DosParts& /*parts*/) { return DosError::kAccessDenied; }

  // Makes the directory the parts name inside a directory that is there, as DOS's function 39h
  // would, a new name as DOS gives it: true when made, false when a directory of that name is
  // there already. 3 when the way is missing or leads out of the drive, 5 when a file has the
  // name or the drive cannot be written.
  virtual ErrorOr<bool> MakeDirectory(const DosParts& /*parts*/) { return DosError::kAccessDenied; }
};

}  // namespace dos
