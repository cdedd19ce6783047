// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A disc image inside an archive (.zip, .7z, .tar) or a compressed file (.gz, .xz, .bz2, .zst),
// read through libarchive (Debian: libarchive-dev). Its sectors must be read in any order, so
// the image is unpacked into a temporary file in TMPDIR that has no name from the start
// (O_TMPFILE; where the file system cannot, it is unlinked at once): whatever ends the run, a
// signal included, nothing is left behind.
#include <map>
#include <string>

namespace dos {

// True when the open file fd opens with the signature of an archive or a compressed file.
bool IsArchive(int fd);

// An image unpacked: its entry's name and the open temporary file, and the files that a sheet
// among them may name (every other entry, by its name in the archive).
struct UnpackedImage {
  std::string name;
  int fd = -1;
  std::map<std::string, int> beside;
};

// Unpacks the one image of the archive at hostPath. Throws std::invalid_argument with a
// one-line reason when it holds none or several (naming them), cannot be read, or TMPDIR has
// no room. At a terminal, an unpacking that takes more than a second shows its progress on
// standard error.
UnpackedImage UnpackImage(const std::string& hostPath);

}  // namespace dos
