// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An ISO 9660 disc as an image drive reads it: the tree libisofs prefers (Rock Ridge, Joliet,
// ISO 9660:1999, plain), and a part that matches no name of a directory there looked up among
// the disc's plain ISO 9660 names (plain_names.h).
#include <memory>

#include "dos/image/disc_file_system.h"
#include "dos/image/iso_file_system.h"
#include "dos/image/plain_names.h"

namespace dos {

class IsoDisc : public DiscFileSystem {
 public:
  explicit IsoDisc(std::shared_ptr<IsoFileSystem> fileSystem)
      : fileSystem_(std::move(fileSystem)), plainNames_(*fileSystem_) {}

  const CodePage& Names() const override { return fileSystem_->Names(); }
  ErrorOr<std::vector<std::string>> List(const std::string& directory) override;
  ErrorOr<std::vector<std::string>> Matching(const std::string& directory,
                                             std::string_view part) override;
  ErrorOr<const DiscEntry*> Find(const std::string& directory, const std::string& name,
                                 bool directoryWanted) override;
  // A file stored compressed (zisofs) gives error 5: its bytes are not its contents.
  ErrorOr<std::unique_ptr<DiscFileReader>> Open(const std::string& directory,
                                                const DiscEntry& file) override;
  uint64_t RunReads() const override { return fileSystem_->RunReads(); }

 private:
  std::shared_ptr<IsoFileSystem> fileSystem_;
  PlainNames plainNames_;
};

}  // namespace dos
