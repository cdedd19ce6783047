#include <sys/stat.h>

#include <stdexcept>

#include "dos/directory_drive.h"
#include "dos/drive.h"
#if defined(CATCONV_IMAGE_DRIVE)
#include "dos/image_drive.h"  // declares dos::MakeImageDrive(const std::string&)
#endif

namespace dos {

std::unique_ptr<Drive> MakeDrive(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0)
    throw std::invalid_argument(hostPath + ": no such directory");
  if (S_ISDIR(st.st_mode)) return std::make_unique<DirectoryDrive>(hostPath);
#if defined(CATCONV_IMAGE_DRIVE)
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return MakeImageDrive(hostPath);
#endif
  throw std::invalid_argument(hostPath + ": not a directory");
}

}  // namespace dos
