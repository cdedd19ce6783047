// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/medium_factory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "dos/media/archive_unpack.h"
#include "dos/media/cdio_medium.h"
#include "dos/media/cue_sheet.h"
#include "dos/media/media_kinds.h"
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
  if (IsMediumOf(image.name, {MediumKind::kCueSheet})) return OpenCueSheet(sheet);
  if (IsMediumOf(image.name, {MediumKind::kTocSheet})) return OpenTocSheet(sheet);
  if (IsMediumOf(image.name, {MediumKind::kCompanionSheet})) {
    const std::string companion = CompanionFiles(image.name).front();
    const auto data = image.beside.find(companion);
    if (data == image.beside.end())
      throw std::invalid_argument(sheet.path + ": its image " + companion +
                                  " is not in the archive");
    return OpenImageFile(dup(data->second), hostPath + ": " + data->first);
  }
  return OpenImageFile(dup(image.fd), sheet.path);
}

}  // namespace

std::unique_ptr<Medium> OpenMedium(const std::string& hostPath) {
  // Sheets are told by their names, as the tools that write them name them.
  if (IsMediumOf(hostPath, {MediumKind::kCueSheet})) return OpenCueSheet(hostPath);
  if (IsMediumOf(hostPath, {MediumKind::kTocSheet})) return OpenTocSheet(hostPath);
  if (CdioMedium::Reads(hostPath)) return std::make_unique<CdioMedium>(hostPath);
  // A CloneCD or Alcohol sheet stands for the image beside it.
  const bool companion = IsMediumOf(hostPath, {MediumKind::kCompanionSheet});
  struct stat st {};
  if (companion && (stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
    throw std::invalid_argument(hostPath + ": not a regular file");
  const std::string path = companion ? CompanionFiles(hostPath).front() : hostPath;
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
