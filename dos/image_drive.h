#pragma once
// A drive that is an ISO 9660 image file, read directly, as a CD-ROM drive holding that disc:
// read-only, with the image's Rock Ridge names when it has them, else its Joliet names, else
// its ISO 9660 names without their version.
#include <memory>
#include <string>

#include "dos/drive.h"
#include "dos/iso_image.h"

namespace dos {

class ImageDrive : public Drive {
 public:
  explicit ImageDrive(std::shared_ptr<IsoImage> image) : image_(std::move(image)) {}

  ErrorOr<std::unique_ptr<OpenFile>> Open(const DosParts& parts) override;
  // A CD-ROM cannot be written: error 5, and no file of the image is touched.
  ErrorOr<std::unique_ptr<OpenFile>> Create(
      const DosParts& parts, const std::function<bool(const FileIdentity&)>& mayTruncate) override;

  const IsoImage& Image() const { return *image_; }

 private:
  std::shared_ptr<IsoImage> image_;
};

// The drive for the ISO 9660 image in the regular file hostPath. Throws std::invalid_argument
// with a one-line reason ("PATH: not a readable ISO 9660 image") when it cannot be one.
std::unique_ptr<ImageDrive> MakeImageDrive(const std::string& hostPath);

}  // namespace dos
