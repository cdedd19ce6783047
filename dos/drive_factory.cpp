#include <sys/stat.h>

#include <stdexcept>

#include "dos/host/directory_drive.h"
#include "dos/drives/drive.h"
#if defined(CATCONV_IMAGE_DRIVE)
#include "dos/image/image_drive.h"  // declares dos::MakeImageDrive(const std::string&)
#endif

namespace dos {

std::optional<std::string> DrivePathProblem(const std::string& hostPath) {
  struct stat st {};
  if (hostPath.empty() || stat(hostPath.c_str(), &st) != 0) return hostPath + ": no such directory";
  if (S_ISDIR(st.st_mode)) return std::nullopt;
#if defined(CATCONV_IMAGE_DRIVE)
  // A disc image or a CD drive: whether it is a readable one shows when its drive is made.
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return std::nullopt;
#endif
  return hostPath + ": not a directory";
}

std::unique_ptr<Drive> MakeDrive(const std::string& hostPath) {
  if (std::optional<std::string> problem = DrivePathProblem(hostPath)) {
    throw std::invalid_argument(*problem);
  }
#if defined(CATCONV_IMAGE_DRIVE)
  struct stat st {};
  if (stat(hostPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return MakeImageDrive(hostPath);
#endif
  return std::make_unique<DirectoryDrive>(hostPath);
}

}  // namespace dos
