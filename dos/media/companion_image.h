// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CloneCD and Alcohol keep a disc as a sheet and an image beside it of the same name: a .ccd
// describes the raw sectors of its .img (its subchannel in a .sub), an .mds those of its .mdf.
// The image alone says how its sectors are stored, so the sheet stands for it.
#include <string>

namespace dos {

// Whether name is such a sheet (.ccd, .mds).
bool IsCompanionSheet(const std::string& name);

// The image that the sheet `name` belongs to: its name with .img for .ccd and .mdf for .mds, in
// the case of the sheet's extension.
std::string CompanionImage(const std::string& name);

}  // namespace dos
