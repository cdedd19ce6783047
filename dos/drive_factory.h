// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The factory of drives: which kind of drive a host path given to --drive is. It alone knows
// every kind, so a new kind of drive is one new class behind drive.h and one case here.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/code_page.h"
#include "dos/drives/drive.h"

namespace dos {

// Why a host path cannot be a drive, in one line, or nothing when it may be one: a directory,
// a regular file or a block device (an image, a CD drive). Whether an image is a readable one
// shows only when its drive is made.
std::optional<std::string> DrivePathProblem(const std::string& hostPath);

// The drive for a host path given to --drive (or the working directory for C): a directory
// drive for a directory, an image drive for a regular file or a block device (a CD drive).
// Its names are read as DOS names in `codePage`. Throws std::invalid_argument with a one-line
// reason when the path cannot be a drive.
std::unique_ptr<Drive> MakeDrive(const std::string& hostPath, const CodePage& codePage);

// The host files that the medium at hostPath reads besides itself, as a list of media given one
// by one would name them: the files a sheet names, the image and subchannel beside a CloneCD or
// Alcohol sheet; none for any other path. Throws std::invalid_argument with a one-line reason
// when a sheet cannot be read.
std::vector<std::string> FilesBesideMedium(const std::string& hostPath);

}  // namespace dos
