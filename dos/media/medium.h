// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The medium of an image drive: the 2048-byte data sectors of a disc, whatever holds them. One
// class per kind of holder that needs code of its own: a host file of sectors
// (sector_file_medium.h: an .iso, or a raw dump found by its sync pattern), a sheet's tracks in
// their files (sheet_medium.h, laid out from a cue sheet by cue_sheet.h, a cdrdao .toc by
// toc_sheet.h or a Nero image's chunks by nero_medium.h) and a CD drive through libcdio
// (cdio_medium.h). medium_factory.h picks one for a host path.
#include <cstdint>
#include <string>
#include <vector>

namespace dos {

class Medium {
 public:
  static constexpr uint32_t kSectorBytes = 2048;

  virtual ~Medium() = default;
  // Copies the data of up to count consecutive sectors from sector `first` into out
  // (count * kSectorBytes bytes). Returns how many sectors it gave: fewer than count when the
  // medium ends or fails at the next one.
  virtual uint32_t Read(uint64_t first, uint32_t count, uint8_t* out) = 0;
  // The sector at which the file system's session starts: where its volume descriptors are
  // counted from.
  virtual uint32_t SessionStart() const { return 0; }
  // The host files it reads besides the one it was opened from: a sheet's data files.
  virtual std::vector<std::string> HostFiles() const { return {}; }
};

}  // namespace dos
