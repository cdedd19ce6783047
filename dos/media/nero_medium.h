// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Nero image (.nrg): the disc's sectors, then a list of chunks that says where each track
// lies in the file and how its sectors are stored, found through a footer in the file's last
// 8 bytes ("NERO" and a 32-bit offset) or 12 bytes ("NER5" and a 64-bit offset). A disc written
// at once has a DAOI (32-bit offsets) or DAOX (64-bit) chunk a session, giving each track's
// sector size, mode and offsets in the file; one written track at once has an ETNF (32-bit) or
// ETN2 (64-bit) chunk of every track's offset, length, mode and address on the disc, and a SINF
// chunk a session with its number of tracks. The tracks are read as a sheet's are, each data
// track at its address on the disc, and the file system is the last session's.
#include <memory>
#include <string>

#include "dos/media/medium.h"

namespace dos {

// True when the open file fd ends in a Nero footer.
bool IsNeroImage(int fd);

// The data track of the Nero image open as fd, which it takes over; throws
// std::invalid_argument with a reason naming `name` when its chunks hold none.
std::unique_ptr<Medium> OpenNeroMedium(int fd, const std::string& name);

}  // namespace dos
