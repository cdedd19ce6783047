// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// cdrdao's .toc sheets, as cdrdao write and read-cd leave them: the tracks and the files that
// hold them. libcdio reads these wrongly (a length after DATAFILE taken for a start) or not at
// all (TRACK MODE2_FORM1 divides by zero inside it), and no other library reads them, so the
// sheet's few statements are read here.
#include <memory>
#include <string>

#include "dos/media/medium.h"
#include "dos/media/sheet_medium.h"

namespace dos {

// The medium of the .toc sheet `sheet`. Throws std::invalid_argument with a one-line
// reason when the sheet cannot be read or names a file that cannot be opened.
std::unique_ptr<Medium> OpenTocSheet(const SheetSource& sheet);

}  // namespace dos
