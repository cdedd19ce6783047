// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drive that is a CD image or a CD drive, read directly, as a CD-ROM drive holding that
// disc: read-only. An ISO 9660 disc (a UDF bridge disc among them) shows its Rock Ridge names
// when it has them, else its Joliet names, else its ISO 9660:1999 names, else its ISO 9660
// names without their version; a part that none of those match is looked up among the disc's
// plain ISO 9660 names (iso_disc.h). A disc with UDF alone shows its UDF names (udf_disc.h).

#include <cstdint>
#include <memory>
#include <string>

#include "dos/drives/drive.h"
#include "dos/image/disc_file_system.h"

namespace dos {

class ImageDrive : public Drive {
 public:
  // `image` is the image's own identity on the host, which its files' identities carry.
  ImageDrive(std::shared_ptr<DiscFileSystem> fileSystem, FileIdentity image)
      : fileSystem_(std::move(fileSystem)),
        image_(std::move(image)),
        spare_(std::make_shared<SpareAhead>()) {}

  // A file whose bytes are not its contents (stored compressed) gives error 5; a directory or
  // file the disc cannot give, error 30.
  ErrorOr<std::unique_ptr<OpenFile>> Open(const DosParts& parts) override;
  // A CD-ROM cannot be written: error 5, and no file of the image is touched.
  ErrorOr<std::unique_ptr<OpenFile>> Create(
      const DosParts& parts, const std::function<bool(const FileIdentity&)>& mayTruncate) override;

  const DiscFileSystem& FileSystem() const { return *fileSystem_; }

  // The read-ahead piece of a closed file, kept for the drive's next open: a run opens its
  // catalogues one after another, and a fresh 32 KiB piece each costs more than reading one.
  struct SpareAhead {
    std::unique_ptr<uint8_t[]> piece;
  };

 private:
  std::shared_ptr<DiscFileSystem> fileSystem_;
  FileIdentity image_;
  std::shared_ptr<SpareAhead> spare_;  // shared with the drive's open files, which may outlive it
};

// The drive for the disc in the file or device hostPath (see medium.h for the kinds). Throws
// std::invalid_argument with a one-line reason ("PATH: not a readable ISO 9660 image ...")
// when it cannot be one.
// Its names are read as DOS names in `codePage`.
std::unique_ptr<ImageDrive> MakeImageDrive(const std::string& hostPath,
                                           const CodePage& codePage = CodePage::Default());

}  // namespace dos
