// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A disc with UDF alone (UDF 1.02 to 2.60, as current tools write a CD-R or a DVD), read by
// libudfread through the medium's cached sectors: its names as the disc has them, read as DOS
// names in the code page like a Joliet tree's. A disc with an ISO 9660 tree as well (a UDF
// bridge disc) is read as ISO 9660 (iso_disc.h).
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dos/drives/name_index.h"
#include "dos/image/disc_file_system.h"
#include "dos/media/medium.h"
#include "dos/media/sector_cache.h"

struct udfread;
struct udfread_dir;

namespace dos {

class UdfDisc : public DiscFileSystem, public std::enable_shared_from_this<UdfDisc> {
 public:
  // True when the volume recognition sequence of the medium's session names UDF ("NSR02",
  // "NSR03") and no ISO 9660 volume ("CD001").
  static bool Alone(Medium& medium);
  // Reads the UDF volume of the medium; on failure returns nullptr and says why in reason.
  static std::shared_ptr<UdfDisc> Open(std::unique_ptr<Medium> medium, std::string& reason,
                                       const CodePage& codePage);
  ~UdfDisc() override;
  UdfDisc(const UdfDisc&) = delete;
  UdfDisc& operator=(const UdfDisc&) = delete;

  const CodePage& Names() const override { return *codePage_; }
  ErrorOr<std::vector<std::string>> List(const std::string& directory) override;
  ErrorOr<std::vector<std::string>> Matching(const std::string& directory,
                                             std::string_view part) override;
  ErrorOr<const DiscEntry*> Find(const std::string& directory, const std::string& name,
                                 bool directoryWanted) override;
  ErrorOr<std::unique_ptr<DiscFileReader>> Open(const std::string& directory,
                                                const DiscEntry& file) override;
  uint64_t RunReads() const override { return sectors_.RunReads(); }

 private:
  // A directory as listed once, with the library's handle on it, which its entries' files and
  // directories are opened from.
  struct Directory {
    udfread_dir* handle = nullptr;
    std::vector<DiscEntry> entries;
    NameIndex names;
  };
  struct Input;

  UdfDisc(std::unique_ptr<Medium> medium, const CodePage& codePage);
  ErrorOr<Directory*> Listed(const std::string& path);

  SectorCache sectors_;
  const CodePage* codePage_;
  std::unique_ptr<Input> input_;
  // Sectors the library reads in place of the disc's (udf_volume.h): a sparable partition's
  // logical volume descriptors as those of a partition recorded whole.
  std::map<uint64_t, std::vector<uint8_t>> rewritten_;
  udfread* udf_ = nullptr;
  std::map<std::string, Directory> directories_;
  // The directories the disc could not give: a damaged one costs one attempt.
  std::set<std::string> unreadable_;
};

}  // namespace dos
