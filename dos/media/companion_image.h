// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The image beside a CloneCD or Alcohol sheet on the host, found as the tools that copy dumps
// between systems leave it: by the name CompanionFiles gives, or where no file has it exactly,
// case aside (CLONE.IMG beside Clone.ccd).
#include <string>

namespace dos {

// The host path of the image that the companion sheet at sheetPath stands for: CompanionFiles'
// name when a file has it, else the one file of the sheet's folder whose name is the same
// case aside; CompanionFiles' name when none or several are.
std::string CompanionImageBeside(const std::string& sheetPath);

}  // namespace dos
