// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files beside a sheet on the host, found as the tools that copy dumps between systems leave
// them: where no file has the name the sheet gives, the one whose name is the same case aside
// (CLONE.IMG beside Clone.ccd, DISC.BIN for a cue sheet's "disc.bin").
#include <string>
#include <vector>

namespace dos {

// The names of the entries of `folder` ("" for the current one, else ending in '/') that are
// `name` with A-Z taken as a-z.
std::vector<std::string> NamesCaseAside(const std::string& folder, const std::string& name);

}  // namespace dos
