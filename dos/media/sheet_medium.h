// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A disc described by a sheet (a cue sheet, a cdrdao .toc) beside the files that hold its
// tracks: the sheet says where each track lies in which file; the disc's addresses follow from
// the tracks in their order, with the gaps the files leave out (PREGAP, POSTGAP, and between
// sessions the lead-out, the lead-in and the next session's pregap). Every data track of every
// session can be read at its address on the disc, as a drive reads it: a later session's file
// system points into the earlier ones. Nothing the sheet does not name is opened.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/media/archive_members.h"
#include "dos/media/medium.h"
#include "dos/media/sector_file_medium.h"

namespace dos {

struct SheetTrack {
  size_t file = 0;          // which of the sheet's files holds it
  uint64_t pregapAt = 0;    // the byte of its first sector there (INDEX 00, else INDEX 01)
  uint64_t indexOneAt = 0;  // the byte of its INDEX 01 there
  // The byte after its last sector; kToNext: where the next track of the same file starts, or
  // the file's end.
  static constexpr uint64_t kToNext = UINT64_MAX;
  static constexpr uint64_t kToFileEnd = UINT64_MAX - 1;
  uint64_t endAt = kToNext;
  uint64_t silentPregap = 0;   // sectors before it on the disc that no file holds
  uint64_t silentPostgap = 0;  // and after it
  SectorLayout layout;         // its sectors in the file
  bool data = false;           // audio otherwise, which the medium never gives
  int session = 1;
  // When it opens a session, the gaps before it where the sheet gives them (else the standard
  // ones): the lead-out of the session before, the lead-in, and the pregap up to its INDEX 01.
  std::optional<uint64_t> leadOut, leadIn, sessionPregap;
  // Its INDEX 01's address on the disc, where the image records it (Nero's track at once).
  std::optional<uint64_t> address;
};

struct Sheet {
  struct File {
    std::string named;     // as the sheet names it, for messages
    std::string hostPath;  // found from the sheet's folder
    int unpacked = -1;     // or the file already open (not owned): an entry unpacked from an
                           // archive, a Nero image's own file
  };
  std::vector<File> files;
  std::vector<SheetTrack> tracks;
};

// Where a sheet is read from: a host path, or a sheet unpacked from an archive, whose files are
// the archive's other entries (archive_members.h).
struct SheetSource {
  SheetSource(const std::string& hostPath) : path(hostPath) {}  // a sheet on the host
  std::string path;   // the host path; for a sheet from an archive, its name in messages
  std::string entry;  // the sheet's name in the archive
  int fd = -1;        // the sheet unpacked (not owned)
  const ArchiveMembers* members = nullptr;  // the archive's other entries
};

// The medium of the sheet at sheetPath. Throws std::invalid_argument with a one-line reason
// ("SHEET: NAMED: No such file or directory") when a file it names cannot be opened, or the
// tracks do not fit their files.
std::unique_ptr<Medium> OpenSheetMedium(const std::string& sheetPath, const Sheet& sheet);

// The text of the sheet at sheetPath; throws std::invalid_argument with a one-line reason when
// it cannot be read or is far too large for a sheet.
std::string ReadSheet(const SheetSource& sheet);

// The host path of a file that a sheet at sheetPath names: relative names are taken from the
// sheet's folder.
std::string PathBesideSheet(const std::string& sheetPath, const std::string& named);

// The file a sheet names: beside it on the host, or beside it in its archive (never on the host:
// a file the archive does not hold cannot be opened).
Sheet::File SheetFile(const SheetSource& sheet, const std::string& named);

}  // namespace dos
