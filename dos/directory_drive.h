#pragma once
// A drive that is a directory of the host. Names are resolved entry by entry against the
// host's listings; symbolic links inside are followed as any host program follows them, and
// every name that would leave the directory, through ".." or a link, is error 3.
#include <string>

#include "dos/drive.h"
#include "dos/name_resolver.h"

namespace dos {

class DirectoryDrive final : public Drive, private DirectoryListing {
 public:
  // `hostDir` must be a directory; throws std::invalid_argument otherwise.
  explicit DirectoryDrive(const std::string& hostDir);

  ErrorOr<std::unique_ptr<OpenFile>> Open(const DosParts& parts) override;
  ErrorOr<std::unique_ptr<OpenFile>> Create(
      const DosParts& parts, const std::function<bool(const FileIdentity&)>& mayTruncate) override;

 private:
  ErrorOr<std::vector<std::string>> List(const std::string& directory) override;
  ErrorOr<std::string> Enter(const std::string& directory, const std::string& name) override;
  bool HasExactEntry(const std::string& directory, std::string_view name) override;

  // The real path of the entry `path` (an entry's name joined to a directory key, which is a
  // real path inside the drive), when it exists and lies inside the drive.
  enum class Where { kInside, kOutside, kMissing };
  Where Locate(const std::string& path, std::string* real) const;

  std::string root_;  // real path, no trailing "/" (except for "/" itself)
};

}  // namespace dos
