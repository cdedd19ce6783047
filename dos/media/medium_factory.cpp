#include "dos/media/medium_factory.h"

#include <sys/stat.h>

#include <stdexcept>

#include "dos/media/cdio_medium.h"
#include "dos/media/sector_file_medium.h"

namespace dos {

std::unique_ptr<Medium> OpenMedium(const std::string& hostPath) {
  if (CdioMedium::Reads(hostPath)) return std::make_unique<CdioMedium>(hostPath);
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw std::invalid_argument(hostPath + ": not a regular file");
  return std::make_unique<SectorFileMedium>(hostPath);
}

}  // namespace dos
