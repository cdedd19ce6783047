#include "dos/image_drive.h"

#include <stdexcept>

#include "dos/name_resolver.h"

namespace dos {
namespace {

// What the name resolver sees of the image: directories are known by their path in the
// image. A directory the image cannot give is remembered, so that the open that met it
// reports a read fault rather than a missing directory.
class ImageListing : public DirectoryListing {
 public:
  explicit ImageListing(IsoImage& image) : image_(image) {}

  ErrorOr<std::vector<std::string>> List(const std::string& directory) override {
    ErrorOr<const std::vector<IsoEntry>*> entries = image_.List(directory);
    if (entries.IsError()) {
      faulted_ = true;
      return entries.Error();
    }
    std::vector<std::string> names;
    names.reserve(entries.Value()->size());
    for (const IsoEntry& entry : *entries.Value()) names.push_back(entry.name);
    return names;
  }

  ErrorOr<std::string> Enter(const std::string& directory, const std::string& name) override {
    const IsoEntry* entry = Find(directory, name, true);
    if (entry == nullptr || !entry->isDirectory) return DosError::kPathNotFound;
    return IsoImage::PathOf(directory, *entry);
  }

  // The first entry of that name and kind, else the first of that name. Without their
  // versions, ISO 9660 names can repeat: a file is kept newest version first, and a directory
  // FOO and a file FOO.;1 are both FOO.
  const IsoEntry* Find(const std::string& directory, const std::string& name,
                       bool directoryWanted) {
    ErrorOr<const std::vector<IsoEntry>*> entries = image_.List(directory);
    if (entries.IsError()) {
      faulted_ = true;
      return nullptr;
    }
    const IsoEntry* first = nullptr;
    for (const IsoEntry& entry : *entries.Value()) {
      if (entry.name != name) continue;
      if (entry.isDirectory == directoryWanted) return &entry;
      if (first == nullptr) first = &entry;
    }
    return first;
  }

  bool Faulted() const { return faulted_; }

 private:
  IsoImage& image_;
  bool faulted_ = false;
};

class ImageFile : public OpenFile {
 public:
  ImageFile(std::shared_ptr<IsoImage> image, const IsoEntry& entry)
      : image_(std::move(image)), lsn_(entry.lsn), size_(entry.size) {}

  ErrorOr<uint16_t> Read(uint8_t* dst, uint16_t count) override {
    if (position_ >= size_) return uint16_t{0};
    const uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(count, size_ - position_));
    ErrorOrVoid read = image_->Read(lsn_, position_, dst, n);
    if (read.IsError()) return read.Error();
    position_ += n;
    return n;
  }

  // The file was opened for reading, as every file of a disc is.
  ErrorOr<uint16_t> Write(const uint8_t*, uint16_t) override { return DosError::kAccessDenied; }
  ErrorOrVoid Truncate() override { return DosError::kAccessDenied; }

  ErrorOr<uint32_t> Seek(int32_t offset, SeekOrigin origin) override {
    uint32_t base = origin == SeekOrigin::kStart ? 0
                    : origin == SeekOrigin::kEnd ? size_
                                                 : position_;
    // DOS keeps the position as 32 bits and lets it wrap; a read beyond the end reads nothing.
    position_ = base + static_cast<uint32_t>(offset);
    return position_;
  }

  ErrorOrVoid Close() override { return Unit{}; }
  bool IsDevice() const override { return false; }

  // One identity per file of each image file: the image's host identity and the extent.
  FileIdentity Identity() const override {
    return {"iso:" + std::to_string(image_->Device()) + ":" + std::to_string(image_->Inode()) +
            ":" + std::to_string(lsn_)};
  }

 private:
  std::shared_ptr<IsoImage> image_;
  uint32_t lsn_;
  uint32_t size_;
  uint32_t position_ = 0;
};

}  // namespace

ErrorOr<std::unique_ptr<OpenFile>> ImageDrive::Open(const DosParts& parts) {
  ImageListing listing(*image_);
  ErrorOr<ResolvedName> resolved = ResolveDosPath(listing, IsoImage::RootPath(), parts);
  if (listing.Faulted()) return DosError::kReadFault;
  if (resolved.IsError()) return resolved.Error();
  const ResolvedName& name = resolved.Value();
  if (!name.found) return DosError::kFileNotFound;
  if (name.isDirectory) return DosError::kAccessDenied;
  const IsoEntry* entry = listing.Find(name.directory, name.name, false);
  if (listing.Faulted()) return DosError::kReadFault;
  if (entry == nullptr) return DosError::kFileNotFound;
  if (entry->isDirectory) return DosError::kAccessDenied;
  return std::unique_ptr<OpenFile>(new ImageFile(image_, *entry));
}

ErrorOr<std::unique_ptr<OpenFile>> ImageDrive::Create(
    const DosParts&, const std::function<bool(const FileIdentity&)>&) {
  return DosError::kAccessDenied;
}

std::unique_ptr<ImageDrive> MakeImageDrive(const std::string& hostPath) {
  std::string reason;
  std::unique_ptr<IsoImage> image = IsoImage::Open(hostPath, reason);
  if (image == nullptr) throw std::invalid_argument(hostPath + ": " + reason);
  return std::make_unique<ImageDrive>(std::shared_ptr<IsoImage>(std::move(image)));
}

}  // namespace dos
