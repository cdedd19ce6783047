// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cue sheets, read by libcue (Debian: libcue-dev): the tracks and the files that hold them,
// from the sheet's FILE lines, and the sessions from its REM SESSION lines.
#include <memory>
#include <string>

#include "dos/media/medium.h"
#include "dos/media/sheet_medium.h"

namespace dos {

// The medium of the cue sheet `sheet`. Throws std::invalid_argument with a one-line reason
// when the sheet cannot be read or names a file that cannot be opened.
std::unique_ptr<Medium> OpenCueSheet(const SheetSource& sheet);

}  // namespace dos
