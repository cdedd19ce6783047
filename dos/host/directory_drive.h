// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drive that is a directory of the host. Names are resolved part by part against an index
// of each directory's entries (watched_indexes.h), or against its listing where it can have
// none; every name is then opened beneath the drive's directory (drive_root.h), so that symbolic
// links inside are followed as any host program follows them, and a name that would leave the
// directory, through ".." or a link, is error 3.
#include <map>
#include <string>

#include "dos/drives/drive.h"
#include "dos/drives/name_resolver.h"
#include "dos/host/drive_root.h"
#include "dos/host/watched_indexes.h"

namespace dos {

class DirectoryDrive final : public Drive, private DirectoryListing {
 public:
  // `hostDir` must be a directory; throws std::invalid_argument otherwise. Its names are read
  // as DOS names in `codePage`.
  DirectoryDrive(const std::string& hostDir, const CodePage& codePage);

  ErrorOr<std::unique_ptr<OpenFile>> Open(const DosParts& parts) override;
  ErrorOr<std::unique_ptr<OpenFile>> Create(
      const DosParts& parts, const std::function<bool(const FileIdentity&)>& mayTruncate) override;
  ErrorOr<Place> Locate(const DosParts& parts) override;
  ErrorOr<bool> MakeDirectory(const DosParts& parts) override;

 private:
  // Directories are known by their path relative to the drive's directory ("" is the root).
  ErrorOr<std::vector<std::string>> List(const std::string& directory) override;
  ErrorOr<std::vector<std::string>> Matching(const std::string& directory,
                                             std::string_view part) override;
  ErrorOr<std::string> Enter(const std::string& directory, const std::string& name) override;
  bool HasExactEntry(const std::string& directory, std::string_view name) override;

  // The index of the directory, made when it has none yet, and brought up to date when
  // `update`; nullptr where it can have none.
  NameIndex* IndexOf(const std::string& directory, bool update);
  // Gives the entry at `path` a new, empty file of its own, locked for writing; its
  // descriptor, or -1 with errno.
  int Replace(const std::string& path);

  DriveRoot root_;
  WatchedIndexes indexes_;
  // Which host directory each directory path named when it was last entered: a path is entered
  // again on every resolution that goes through it.
  std::map<std::string, WatchedIndexes::DirectoryId> entered_;
};

}  // namespace dos
