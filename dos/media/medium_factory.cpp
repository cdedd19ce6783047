// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/medium_factory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "dos/media/archive_unpack.h"
#include "dos/media/cdio_medium.h"
#include "dos/media/companion_image.h"
#include "dos/media/cue_sheet.h"
#include "dos/media/media_kinds.h"
#include "dos/media/nero_medium.h"
#include "dos/media/regular_file.h"
#include "dos/media/sector_file_medium.h"
#include "dos/media/toc_sheet.h"
#include "dos/message_text.h"

namespace dos {
namespace {

// The medium of an image file open as fd, which it takes over: a Nero image by its footer,
// otherwise a file of sectors.
std::unique_ptr<Medium> OpenImageFile(int fd, const std::string& name) {
  if (IsNeroImage(fd)) return OpenNeroMedium(fd, name);
  return std::make_unique<SectorFileMedium>(fd, name);
}

// A descriptor of the medium's own of a file unpacked, which the unpacking closes when done.
int OwnDescriptor(int fd, const std::string& name) {
  const int own = dup(fd);
  if (own < 0) throw std::invalid_argument(name + ": " + HostReason(errno));
  return own;
}

// The medium of a sheet unpacked from an archive, its files among the archive's.
std::unique_ptr<Medium> OpenArchivedSheet(const SheetSource& sheet) {
  if (IsMediumOf(sheet.entry, {MediumKind::kCueSheet})) return OpenCueSheet(sheet);
  if (IsMediumOf(sheet.entry, {MediumKind::kTocSheet})) return OpenTocSheet(sheet);
  const std::string image = CompanionFiles(sheet.entry.substr(sheet.entry.rfind('/') + 1)).front();
  const int fd = sheet.members->Find(sheet.entry, image);
  if (fd < 0)
    throw std::invalid_argument(sheet.path + ": its image " + image + " is not in the archive");
  return OpenImageFile(OwnDescriptor(fd, sheet.path), sheet.path);
}

// The medium of the one image in the archive at hostPath, or of its entry `member`. Each
// medium keeps its own descriptors of the files unpacked; these go when it is made.
std::unique_ptr<Medium> OpenArchived(const std::string& hostPath, const std::string& member) {
  const UnpackedImage image = UnpackImage(
      hostPath, [](const SheetSource& sheet) { OpenArchivedSheet(sheet); }, member);
  if (!image.sheet) return OpenImageFile(OwnDescriptor(image.fd, image.name), image.name);
  SheetSource sheet(image.name);
  sheet.entry = image.entry;
  sheet.fd = image.fd;
  sheet.members = &image.members;
  return OpenArchivedSheet(sheet);
}

}  // namespace

std::unique_ptr<Medium> OpenMedium(const std::string& hostPath) {
  std::string archive, member;
  if (SplitArchiveMember(hostPath, archive, member)) return OpenArchived(archive, member);
  // Sheets are told by their names, as the tools that write them name them.
  if (IsMediumOf(hostPath, {MediumKind::kCueSheet})) return OpenCueSheet(hostPath);
  if (IsMediumOf(hostPath, {MediumKind::kTocSheet})) return OpenTocSheet(hostPath);
  if (CdioMedium::Reads(hostPath)) return std::make_unique<CdioMedium>(hostPath);
  // A CloneCD or Alcohol sheet stands for the image beside it.
  const bool companion = IsMediumOf(hostPath, {MediumKind::kCompanionSheet});
  struct stat st {};
  if (companion && (stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
    throw std::invalid_argument(hostPath + ": not a regular file");
  const std::string path = companion ? CompanionImageBeside(hostPath) : hostPath;
  const RegularFile file = OpenRegularFile(path);
  if (file.fd < 0)
    throw std::invalid_argument((companion ? hostPath + ": its image " : "") + path + ": " +
                                file.why);
  const int fd = file.fd;
  if (IsArchive(fd)) {
    close(fd);
    return OpenArchived(path, "");
  }
  return OpenImageFile(fd, path);
}

}  // namespace dos
