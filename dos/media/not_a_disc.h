// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a host file given as a disc is, when no drive can be made of it and its content says it
// is no disc image at all: a FAT floppy or a hard disk's image, a text file, a CloneCD or
// Alcohol sheet that is none. A user told that such a file is a damaged CD would look for the
// fault in the wrong place.
#include <optional>
#include <string>

namespace dos {

// One line ("a text file, not a CD image"); none where the content tells nothing or looks
// like a disc's (a volume descriptor, raw sectors, a Nero footer: a damaged disc's own reason
// stands), and for sheets, archives and devices, whose reasons are their own.
std::optional<std::string> NotADisc(const std::string& hostPath);

// Whether the open file fd looks like a disc image, however damaged: raw sectors' sync pattern
// at its start, a volume descriptor's identifier (ISO 9660 or UDF) in sector 16 in any layout
// of sectors, or a Nero footer.
bool LooksLikeADisc(int fd);

}  // namespace dos
