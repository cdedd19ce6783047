// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/drive_factory.h"

#include <sys/stat.h>

#include <stdexcept>

#include "dos/host/directory_drive.h"
#include "dos/image/image_drive.h"
#include "dos/media/archive_unpack.h"
#include "dos/media/media_kinds.h"
#include "dos/media/medium_factory.h"

namespace dos {

std::optional<std::string> DrivePathProblem(const std::string& hostPath) {
  struct stat st {};
  std::string archive, member;
  if (SplitArchiveMember(hostPath, archive, member)) return std::nullopt;  // an image in it
  if (hostPath.empty() || stat(hostPath.c_str(), &st) != 0)
    return hostPath + ": no such file or directory";
  if (S_ISDIR(st.st_mode)) return std::nullopt;
  // A disc image or a CD drive: whether it is a readable one shows when its drive is made.
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return std::nullopt;
  return hostPath + ": not a directory, a file or a CD drive";
}

std::unique_ptr<Drive> MakeDrive(const std::string& hostPath, const CodePage& codePage) {
  if (std::optional<std::string> problem = DrivePathProblem(hostPath)) {
    throw std::invalid_argument(*problem);
  }
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return MakeImageDrive(hostPath, codePage);
  return std::make_unique<DirectoryDrive>(hostPath, codePage);
}

std::vector<std::string> FilesBesideMedium(const std::string& hostPath) {
  if (IsMediumOf(hostPath, {MediumKind::kCueSheet, MediumKind::kTocSheet})) {
    return OpenMedium(hostPath)->HostFiles();
  }
  std::vector<std::string> beside;
  const size_t slash = hostPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : hostPath.substr(0, slash + 1);
  for (const std::string& name : CompanionFiles(hostPath.substr(folder.size()))) {
    beside.push_back(folder + name);
  }
  return beside;
}

}  // namespace dos
