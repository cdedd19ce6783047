// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/medium_factory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "dos/media/archive_unpack.h"
#include "dos/media/cdio_medium.h"
#include "dos/media/companion_image.h"
#include "dos/media/cue_sheet.h"
#include "dos/media/file_extension.h"
#include "dos/media/nero_medium.h"
#include "dos/media/regular_file.h"
#include "dos/media/sector_file_medium.h"
#include "dos/media/toc_sheet.h"

namespace dos {
namespace {

// The medium of an image file open as fd, which it takes over: a Nero image by its footer,
// otherwise a file of sectors.
std::unique_ptr<Medium> OpenImageFile(int fd, const std::string& name) {
  if (IsNeroImage(fd)) return OpenNeroMedium(fd, name);
  return std::make_unique<SectorFileMedium>(fd, name);
}

// The medium of the one image in the archive at hostPath. Each medium keeps its own descriptors
// of the files unpacked; these go when it is made.
std::unique_ptr<Medium> OpenArchived(const std::string& hostPath) {
  struct Unpacked : UnpackedImage {
    ~Unpacked() {
      close(fd);
      for (const auto& [entry, file] : beside) close(file);
    }
  } image;
  static_cast<UnpackedImage&>(image) = UnpackImage(hostPath);
  SheetSource sheet(hostPath + ": " + image.name);
  sheet.entry = image.name;
  sheet.fd = image.fd;
  sheet.beside = &image.beside;
  if (HasExtension(image.name, ".cue")) return OpenCueSheet(sheet);
  if (HasExtension(image.name, ".toc")) return OpenTocSheet(sheet);
  if (IsCompanionSheet(image.name)) {
    const auto data = image.beside.find(CompanionImage(image.name));
    if (data == image.beside.end()) {
      throw std::invalid_argument(sheet.path + ": its image " + CompanionImage(image.name) +
                                  " is not in the archive");
    }
    return OpenImageFile(dup(data->second), hostPath + ": " + data->first);
  }
  return OpenImageFile(dup(image.fd), sheet.path);
}

}  // namespace

std::unique_ptr<Medium> OpenMedium(const std::string& hostPath) {
  // Sheets are told by their names, as the tools that write them name them.
  if (HasExtension(hostPath, ".cue")) return OpenCueSheet(hostPath);
  if (HasExtension(hostPath, ".toc")) return OpenTocSheet(hostPath);
  if (CdioMedium::Reads(hostPath)) return std::make_unique<CdioMedium>(hostPath);
  // A CloneCD or Alcohol sheet stands for the image beside it.
  const bool companion = IsCompanionSheet(hostPath);
  struct stat st {};
  if (companion && (stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
    throw std::invalid_argument(hostPath + ": not a regular file");
  const std::string path = companion ? CompanionImage(hostPath) : hostPath;
  const RegularFile file = OpenRegularFile(path);
  if (file.fd < 0)
    throw std::invalid_argument((companion ? hostPath + ": its image " : "") + path + ": " +
                                file.why);
  const int fd = file.fd;
  if (IsArchive(fd)) {
    close(fd);
    return OpenArchived(path);
  }
  return OpenImageFile(fd, path);
}

}  // namespace dos
