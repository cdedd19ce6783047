// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/image/iso_disc.h"

namespace dos {

ErrorOr<std::vector<std::string>> IsoDisc::List(const std::string& directory) {
  ErrorOr<const IsoDirectory*> listed = fileSystem_->List(directory);
  if (listed.IsError()) return listed.Error();
  return NamesOf(listed.Value()->entries);
}

ErrorOr<std::vector<std::string>> IsoDisc::Matching(const std::string& directory,
                                                    std::string_view part) {
  ErrorOr<const IsoDirectory*> listed = fileSystem_->List(directory);
  if (listed.IsError()) return listed.Error();
  std::vector<std::string> matches = listed.Value()->names.Matching(part);
  if (!matches.empty()) return matches;
  return plainNames_.Matching(directory, part);
}

ErrorOr<const DiscEntry*> IsoDisc::Find(const std::string& directory, const std::string& name,
                                        bool directoryWanted) {
  ErrorOr<const IsoDirectory*> listed = fileSystem_->List(directory);
  if (listed.IsError()) return listed.Error();
  return static_cast<const DiscEntry*>(listed.Value()->Find(name, directoryWanted));
}

ErrorOr<std::unique_ptr<DiscFileReader>> IsoDisc::Open(const std::string&, const DiscEntry& file) {
  // Every entry Find gives is one of the listings' own.
  auto reader = std::make_unique<IsoFileReader>(fileSystem_, static_cast<const IsoEntry&>(file));
  if (reader->Compressed()) return DosError::kAccessDenied;
  return std::unique_ptr<DiscFileReader>(std::move(reader));
}

}  // namespace dos
