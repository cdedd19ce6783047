// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/image/image_drive.h"

#include <sys/stat.h>

#include <stdexcept>

#include "dos/drives/name_resolver.h"
#include "dos/media/medium_factory.h"

namespace dos {
namespace {

// What the name resolver sees of the image: directories are known by their path in the
// image, and each is listed and indexed once by the file system. A directory the image cannot
// give is remembered, so that the open that met it reports a read fault rather than a missing
// directory. A part that matches no name of a directory is matched against its plain names.
class ImageListing : public DirectoryListing {
 public:
  ImageListing(IsoFileSystem& fileSystem, PlainNames& plainNames)
      : DirectoryListing(fileSystem.Names()), fileSystem_(fileSystem), plainNames_(plainNames) {}

  ErrorOr<std::vector<std::string>> List(const std::string& directory) override {
    ErrorOr<const IsoDirectory*> listed = Listed(directory);
    if (listed.IsError()) return listed.Error();
    std::vector<std::string> names;
    names.reserve(listed.Value()->entries.size());
    for (const IsoEntry& entry : listed.Value()->entries) names.push_back(entry.name);
    return names;
  }

  ErrorOr<std::vector<std::string>> Matching(const std::string& directory,
                                             std::string_view part) override {
    ErrorOr<const IsoDirectory*> listed = Listed(directory);
    if (listed.IsError()) return listed.Error();
    std::vector<std::string> matches = listed.Value()->names.Matching(part);
    if (!matches.empty()) return matches;
    return plainNames_.Matching(directory, part);
  }

  ErrorOr<std::string> Enter(const std::string& directory, const std::string& name) override {
    const IsoEntry* entry = Find(directory, name, true);
    if (entry == nullptr || !entry->isDirectory) return DosError::kPathNotFound;
    return IsoFileSystem::PathOf(directory, *entry);
  }

  const IsoEntry* Find(const std::string& directory, const std::string& name,
                       bool directoryWanted) {
    ErrorOr<const IsoDirectory*> listed = Listed(directory);
    return listed.IsError() ? nullptr : listed.Value()->Find(name, directoryWanted);
  }

  bool Faulted() const { return faulted_; }

 private:
  ErrorOr<const IsoDirectory*> Listed(const std::string& directory) {
    ErrorOr<const IsoDirectory*> listed = fileSystem_.List(directory);
    if (listed.IsError()) faulted_ = true;
    return listed;
  }

  IsoFileSystem& fileSystem_;
  PlainNames& plainNames_;
  bool faulted_ = false;
};

class ImageFile : public OpenFile {
 public:
  ImageFile(std::unique_ptr<IsoFileReader> reader, uint32_t size, FileIdentity identity)
      : reader_(std::move(reader)), size_(size), identity_(std::move(identity)) {}

  ErrorOr<uint16_t> Read(uint8_t* dst, uint16_t count) override {
    if (position_ >= size_) return uint16_t{0};
    const uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(count, size_ - position_));
    ErrorOrVoid read = reader_->Read(position_, dst, n);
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
  FileIdentity Identity() const override { return identity_; }

 private:
  std::unique_ptr<IsoFileReader> reader_;
  uint32_t size_;
  FileIdentity identity_;
  uint32_t position_ = 0;
};

}  // namespace

ErrorOr<std::unique_ptr<OpenFile>> ImageDrive::Open(const DosParts& parts) {
  ImageListing listing(*fileSystem_, plainNames_);
  ErrorOr<ResolvedName> resolved = ResolveDosPath(listing, IsoFileSystem::RootPath(), parts);
  if (listing.Faulted()) return DosError::kReadFault;
  if (resolved.IsError()) return resolved.Error();
  const ResolvedName& name = resolved.Value();
  if (!name.found) return DosError::kFileNotFound;
  if (name.isDirectory) return DosError::kAccessDenied;
  const IsoEntry* entry = listing.Find(name.directory, name.name, false);
  if (listing.Faulted()) return DosError::kReadFault;
  if (entry == nullptr) return DosError::kFileNotFound;
  if (entry->isDirectory) return DosError::kAccessDenied;
  auto reader = std::make_unique<IsoFileReader>(fileSystem_, *entry);
  if (reader->Compressed()) return DosError::kAccessDenied;
  FileIdentity identity = image_;
  identity.pathInImage = name.directory + entry->name;
  return std::unique_ptr<OpenFile>(
      new ImageFile(std::move(reader), entry->size, std::move(identity)));
}

ErrorOr<std::unique_ptr<OpenFile>> ImageDrive::Create(
    const DosParts&, const std::function<bool(const FileIdentity&)>&) {
  return DosError::kAccessDenied;
}

std::unique_ptr<ImageDrive> MakeImageDrive(const std::string& hostPath, const CodePage& codePage) {
  std::unique_ptr<Medium> medium = OpenMedium(hostPath);
  struct stat st {};
  stat(hostPath.c_str(), &st);
  std::string reason;
  std::shared_ptr<IsoFileSystem> fileSystem =
      IsoFileSystem::Open(std::move(medium), reason, codePage);
  if (fileSystem == nullptr) throw std::invalid_argument(hostPath + ": " + reason);
  return std::make_unique<ImageDrive>(
      std::move(fileSystem),
      FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), {}});
}

}  // namespace dos
