// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process's open descriptors, to tell that a run or a refused drive left none open: a file
// unpacked and never closed holds its space until the process ends.
#include <map>
#include <string>

namespace support {

// Each open descriptor's number and what it is open on.
std::map<std::string, std::string> OpenDescriptors();

}  // namespace support
