// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A disc image inside an archive (.zip, .7z, .tar) or a compressed file (.gz, .xz, .bz2, .zst),
// or inside an archive inside one of those, read through libarchive (Debian: libarchive-dev).
// Its sectors must be read in any order, so the image is unpacked into unnamed files in
// TMPDIR (unpack_folder.h). Every byte of the archive is read and checked before the run, but
// only what the image needs is written out: an image to its own end by its volume's records,
// a sheet's files and no others.
#include <functional>
#include <string>

#include "dos/media/archive_members.h"
#include "dos/media/sheet_medium.h"

namespace dos {

// Whether hostPath, naming no file, is "ARCHIVE:MEMBER" for a regular file ARCHIVE (split at
// the last colon): the archive's entry MEMBER, by its name there, is the image.
bool SplitArchiveMember(const std::string& hostPath, std::string& archive, std::string& member);

// True when the open file fd opens with the signature of an archive or a compressed file.
bool IsArchive(int fd);

// An image unpacked: its name in messages ("ARCHIVE: ENTRY"), its entry's name in the archive
// and the open unpacked file (owned); for a sheet, the archive's other files, those it names
// unpacked.
struct UnpackedImage {
  std::string name;
  std::string entry;
  int fd = -1;
  bool sheet = false;
  ArchiveMembers members;

  UnpackedImage() = default;
  UnpackedImage(UnpackedImage&& other) noexcept;
  UnpackedImage& operator=(UnpackedImage&&) = delete;
  ~UnpackedImage();
};

// Opens the medium of a sheet read from an archive; the walk calls it once before unpacking
// the sheet's files, to learn which they are (its members then stand in for them, empty).
using SheetOpener = std::function<void(const SheetSource&)>;

// Unpacks the one image of the archive at hostPath, or its entry `member` when given. Throws
// std::invalid_argument with a one-line reason when the archive is damaged or cut short, holds
// no image or several (naming them), or a sheet and another image, or TMPDIR has no room. At a
// terminal, an unpacking that takes more than a second shows its progress on standard error.
UnpackedImage UnpackImage(const std::string& hostPath, const SheetOpener& openSheet,
                          const std::string& member = "");

}  // namespace dos
