#include "dos/image_drive.h"

#include <sys/stat.h>

#include <stdexcept>

#include "dos/name_resolver.h"

namespace dos {
namespace {

// What the name resolver sees of the image: directories are known by their path in the
// image. A directory the image cannot give is remembered, so that the open that met it
// reports a read fault rather than a missing directory.
class ImageListing : public DirectoryListing {
 public:
  ImageListing(IsoFileSystem& fileSystem, std::map<std::string, NameIndex>& indexes)
      : fileSystem_(fileSystem), indexes_(indexes) {}

  ErrorOr<std::vector<std::string>> List(const std::string& directory) override {
    ErrorOr<const std::vector<IsoEntry>*> entries = Entries(directory);
    if (entries.IsError()) return entries.Error();
    std::vector<std::string> names;
    names.reserve(entries.Value()->size());
    for (const IsoEntry& entry : *entries.Value()) names.push_back(entry.name);
    return names;
  }

  ErrorOr<std::vector<std::string>> Matching(const std::string& directory,
                                             std::string_view part) override {
    const NameIndex* index = IndexOf(directory);
    if (index == nullptr) return DosError::kReadFault;
    return index->Matching(part);
  }

  ErrorOr<std::string> Enter(const std::string& directory, const std::string& name) override {
    const IsoEntry* entry = Find(directory, name, true);
    if (entry == nullptr || !entry->isDirectory) return DosError::kPathNotFound;
    return IsoFileSystem::PathOf(directory, *entry);
  }

  // The first entry of that name and kind, else the first of that name. Without their
  // versions, ISO 9660 names can repeat: a directory FOO and a file FOO.;1 are both FOO.
  const IsoEntry* Find(const std::string& directory, const std::string& name,
                       bool directoryWanted) {
    const NameIndex* index = IndexOf(directory);
    if (index == nullptr) return nullptr;
    const std::vector<IsoEntry>& entries = *Entries(directory).Value();
    const IsoEntry* first = nullptr;
    for (const uint32_t at : index->TagsOf(name)) {
      const IsoEntry& entry = entries[at];
      if (entry.isDirectory == directoryWanted) return &entry;
      if (first == nullptr) first = &entry;
    }
    return first;
  }

  bool Faulted() const { return faulted_; }

 private:
  ErrorOr<const std::vector<IsoEntry>*> Entries(const std::string& directory) {
    ErrorOr<const std::vector<IsoEntry>*> entries = fileSystem_.List(directory);
    if (entries.IsError()) faulted_ = true;
    return entries;
  }

  const NameIndex* IndexOf(const std::string& directory) {
    const auto known = indexes_.find(directory);
    if (known != indexes_.end()) return &known->second;
    ErrorOr<const std::vector<IsoEntry>*> entries = Entries(directory);
    if (entries.IsError()) return nullptr;
    NameIndex index;
    for (uint32_t i = 0; i < entries.Value()->size(); ++i) {
      index.Insert((*entries.Value())[i].name, i);
    }
    return &indexes_.emplace(directory, std::move(index)).first->second;
  }

  IsoFileSystem& fileSystem_;
  std::map<std::string, NameIndex>& indexes_;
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
  ImageListing listing(*fileSystem_, indexes_);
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

std::unique_ptr<ImageDrive> MakeImageDrive(const std::string& hostPath) {
  std::unique_ptr<Medium> medium = OpenMedium(hostPath);
  struct stat st {};
  stat(hostPath.c_str(), &st);
  std::string reason;
  std::shared_ptr<IsoFileSystem> fileSystem = IsoFileSystem::Open(std::move(medium), reason);
  if (fileSystem == nullptr) throw std::invalid_argument(hostPath + ": " + reason);
  return std::make_unique<ImageDrive>(
      std::move(fileSystem),
      FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), {}});
}

}  // namespace dos
