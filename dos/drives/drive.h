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
#include <optional>
#include <string>
#include <vector>

#include "dos/error_or.h"
#include "dos/drives/open_file.h"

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
};

// Why a host path cannot be a drive, in one line, or nothing when it may be one: a directory,
// or a regular file or a block device (an image, a CD drive) when the image support is built
// in. Whether an image is a readable one shows only when its drive is made.
std::optional<std::string> DrivePathProblem(const std::string& hostPath);

// The drive for a host path given to --drive (or the working directory for C): a directory
// drive for a directory, an image drive for a regular file or a block device (a CD drive) when
// the image support is built in.
// Throws std::invalid_argument with a one-line reason when the path cannot be a drive.
std::unique_ptr<Drive> MakeDrive(const std::string& hostPath);

}  // namespace dos
