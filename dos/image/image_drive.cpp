// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/image/image_drive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "dos/drives/name_resolver.h"
#include "dos/image/iso_disc.h"
#include "dos/image/udf_disc.h"
#include "dos/media/medium_factory.h"
#include "dos/media/not_a_disc.h"

namespace dos {
namespace {

// What the name resolver sees of the disc: directories are known by their path on it, and
// each is listed and indexed once by the file system. A directory the disc cannot give is
// remembered, so that the open that met it reports a read fault rather than a missing
// directory.
class ImageListing : public DirectoryListing {
 public:
  explicit ImageListing(DiscFileSystem& fileSystem)
      : DirectoryListing(fileSystem.Names()), fileSystem_(fileSystem) {}

  ErrorOr<std::vector<std::string>> List(const std::string& directory) override {
    return Noted(fileSystem_.List(directory));
  }

  ErrorOr<std::vector<std::string>> Matching(const std::string& directory,
                                             std::string_view part) override {
    return Noted(fileSystem_.Matching(directory, part));
  }

  ErrorOr<std::string> Enter(const std::string& directory, const std::string& name) override {
    const DiscEntry* entry = Find(directory, name, true);
    if (entry == nullptr || !entry->isDirectory) return DosError::kPathNotFound;
    return DiscFileSystem::PathOf(directory, entry->name);
  }

  // An entry of exactly that name is the part's first match: found by its name alone, with no
  // list of matches made. The open then asks for that very entry.
  bool HasExactEntry(const std::string& directory, std::string_view name) override {
    exactName_.assign(name);
    ErrorOr<const DiscEntry*> found = fileSystem_.Find(directory, exactName_, false);
    // Where the directory cannot be read, its matching tells so.
    exact_ = found.IsError() ? nullptr : found.Value();
    if (exact_ != nullptr) exactDirectory_ = directory;
    return exact_ != nullptr;
  }

  const DiscEntry* Find(const std::string& directory, const std::string& name,
                        bool directoryWanted) {
    if (exact_ != nullptr && !directoryWanted && directory == exactDirectory_ && name == exactName_)
      return exact_;
    ErrorOr<const DiscEntry*> found = Noted(fileSystem_.Find(directory, name, directoryWanted));
    return found.IsError() ? nullptr : found.Value();
  }

  bool Faulted() const { return faulted_; }

 private:
  template <typename T>
  ErrorOr<T> Noted(ErrorOr<T> answer) {
    if (answer.IsError()) faulted_ = true;
    return answer;
  }

  DiscFileSystem& fileSystem_;
  bool faulted_ = false;
  // What HasExactEntry found last.
  const DiscEntry* exact_ = nullptr;
  std::string exactDirectory_;
  std::string exactName_;
};

class ImageFile : public OpenFile {
 public:
  ImageFile(std::unique_ptr<DiscFileReader> reader, FileIdentity identity,
            std::shared_ptr<ImageDrive::SpareAhead> spare)
      : reader_(std::move(reader)),
        size_(reader_->Size()),
        identity_(std::move(identity)),
        spare_(std::move(spare)) {}
  ~ImageFile() override {
    if (ahead_ && !spare_->piece) spare_->piece = std::move(ahead_);
  }

  // Reads are served from bytes read ahead, a piece of the file at a time; where a piece cannot
  // be read, the read takes only its own bytes, and fails where they do.
  ErrorOr<uint16_t> Read(uint8_t* dst, uint16_t count) override {
    if (position_ >= size_) return uint16_t{0};
    const uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(count, size_ - position_));
    if (position_ < aheadStart_ || position_ - aheadStart_ + n > aheadBytes_) ReadAhead(n);
    if (position_ < aheadStart_ || position_ - aheadStart_ + n > aheadBytes_) {
      ErrorOrVoid read = reader_->Read(position_, dst, n);
      if (read.IsError()) return read.Error();
    } else {
      std::memcpy(dst, ahead_.get() + (position_ - aheadStart_), n);
    }
    position_ += n;
    return n;
  }

  HeldBytes HeldAhead() const override {
    if (position_ < aheadStart_ || position_ - aheadStart_ >= aheadBytes_) return {};
    const uint32_t behind = position_ - aheadStart_;
    return {ahead_.get() + behind, aheadBytes_ - behind, behind};
  }
  void TakeHeld(uint32_t count) override { position_ += count; }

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
  static constexpr uint32_t kAheadBytes = 32 * 1024;

  // The piece from the file position on, when it is more than the `wanted` bytes.
  void ReadAhead(uint32_t wanted) {
    aheadBytes_ = 0;
    const uint32_t piece = std::min<uint32_t>(kAheadBytes, size_ - position_);
    if (piece <= wanted) return;
    if (!ahead_)
      ahead_ = spare_->piece ? std::move(spare_->piece)
                             : std::make_unique_for_overwrite<uint8_t[]>(kAheadBytes);
    if (reader_->Read(position_, ahead_.get(), piece).IsError()) return;
    aheadStart_ = position_;
    aheadBytes_ = piece;
  }

  std::unique_ptr<DiscFileReader> reader_;
  uint32_t size_;
  FileIdentity identity_;
  std::shared_ptr<ImageDrive::SpareAhead> spare_;
  uint32_t position_ = 0;
  std::unique_ptr<uint8_t[]> ahead_;
  uint32_t aheadStart_ = 0;  // the file position of ahead_[0]
  uint32_t aheadBytes_ = 0;
};

}  // namespace

ErrorOr<std::unique_ptr<OpenFile>> ImageDrive::Open(const DosParts& parts) {
  ImageListing listing(*fileSystem_);
  ErrorOr<ResolvedName> resolved = ResolveDosPath(listing, DiscFileSystem::RootPath(), parts);
  if (listing.Faulted()) return DosError::kReadFault;
  if (resolved.IsError()) return resolved.Error();
  const ResolvedName& name = resolved.Value();
  if (!name.found) return DosError::kFileNotFound;
  if (name.isDirectory) return DosError::kAccessDenied;
  const DiscEntry* entry = listing.Find(name.directory, name.name, false);
  if (listing.Faulted()) return DosError::kReadFault;
  if (entry == nullptr) return DosError::kFileNotFound;
  if (entry->isDirectory) return DosError::kAccessDenied;
  ErrorOr<std::unique_ptr<DiscFileReader>> reader = fileSystem_->Open(name.directory, *entry);
  if (reader.IsError()) return reader.Error();
  FileIdentity identity = image_;
  identity.pathInImage = name.directory + entry->name;
  return std::unique_ptr<OpenFile>(
      new ImageFile(std::move(reader.Value()), std::move(identity), spare_));
}

ErrorOr<std::unique_ptr<OpenFile>> ImageDrive::Create(
    const DosParts&, const std::function<bool(const FileIdentity&)>&) {
  return DosError::kAccessDenied;
}

std::unique_ptr<ImageDrive> MakeImageDrive(const std::string& hostPath, const CodePage& codePage) {
  std::unique_ptr<Medium> medium;
  try {
    medium = OpenMedium(hostPath);
  } catch (const std::invalid_argument&) {
    // A file that is no disc at all is told as what it is, not as a medium that failed.
    if (std::optional<std::string> what = NotADisc(hostPath))
      throw std::invalid_argument(hostPath + ": " + *what);
    throw;
  }
  struct stat st {};
  stat(hostPath.c_str(), &st);
  std::string reason;
  std::shared_ptr<DiscFileSystem> fileSystem;
  if (UdfDisc::Alone(*medium)) {
    fileSystem = UdfDisc::Open(std::move(medium), reason, codePage);
  } else if (std::shared_ptr<IsoFileSystem> iso =
                 IsoFileSystem::Open(std::move(medium), reason, codePage)) {
    fileSystem = std::make_shared<IsoDisc>(std::move(iso));
  }
  if (fileSystem == nullptr)
    throw std::invalid_argument(hostPath + ": " + NotADisc(hostPath).value_or(reason));
  return std::make_unique<ImageDrive>(
      std::move(fileSystem),
      FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), {}});
}

}  // namespace dos
