// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where archives are unpacked: TMPDIR (else /tmp), in files that no name reaches (O_TMPFILE;
// where the file system cannot, one unlinked at once), so that whatever ends the run, a signal
// included, nothing is left behind; and how much more the folder can take, asked before every
// write, so that an unpacking stops before the folder is full rather than when it is.
#include <cstdint>
#include <string>

namespace dos {

std::string UnpackFolder();

// A new file in UnpackFolder() that no name reaches; -1 and errno when it cannot be made.
int UnnamedFile();

// How many more bytes the file system of the open file fd should take: its free space less a
// margin (an eighth of the file system, at most 64 MB) left to the rest of the machine.
uint64_t RoomBeside(int fd);

// Tests stand in for the file system's figure (nullptr: the file system's own again).
using RoomProbe = uint64_t (*)(int fd);
void SetRoomProbe(RoomProbe probe);

}  // namespace dos
