// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/image/iso_file_system.h"

// libisofs.h uses the fixed-width integer types without including their header.
#include <cstdint>
//
#include <libisofs/libisofs.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "dos/loaded_library.h"

namespace dos {
namespace {

// clang-format off
#define CATCONV_LIBISOFS_FUNCTIONS(F) \
  F(iso_data_source_unref) \
  F(iso_error_to_msg) \
  F(iso_file_source_close) \
  F(iso_file_source_get_name) \
  F(iso_file_source_lseek) \
  F(iso_file_source_lstat) \
  F(iso_file_source_open) \
  F(iso_file_source_read) \
  F(iso_file_source_readdir) \
  F(iso_file_source_ref) \
  F(iso_file_source_unref) \
  F(iso_filesystem_unref) \
  F(iso_image_filesystem_new) \
  F(iso_init) \
  F(iso_read_opts_free) \
  F(iso_read_opts_new) \
  F(iso_read_opts_set_ecma119_map) \
  F(iso_read_opts_set_input_charset) \
  F(iso_read_opts_set_no_aaip) \
  F(iso_read_opts_set_no_iso1999) \
  F(iso_read_opts_set_no_joliet) \
  F(iso_read_opts_set_no_md5) \
  F(iso_read_opts_set_no_rockridge) \
  F(iso_read_opts_set_start_block) \
  F(iso_set_local_charset) \
  F(iso_set_msgs_severities)
// clang-format on

CATCONV_LOADED_LIBRARY(Libisofs, Isofs, CATCONV_LIBISOFS_SONAME, "an ISO 9660 disc",
                       CATCONV_LIBISOFS_FUNCTIONS)

// The library reports on standard error, which belongs to the program: its messages are
// neither printed nor queued, and what it refuses is answered from its return codes.
bool StartLibrary(std::string& reason) {
  int started = -1;
  try {
    static const int once = [] {
      const int r = Isofs().iso_init();
      Isofs().iso_set_msgs_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"),
                                      const_cast<char*>(""));
      // Names are taken as the image holds them, with no conversion to the host's character
      // set; Joliet's UCS-2 names become UTF-8.
      Isofs().iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
      return r;
    }();
    started = once;
  } catch (const std::invalid_argument& missing) {
    reason = missing.what();
    return false;
  }
  if (started < 0) reason = std::string("libisofs: ") + Isofs().iso_error_to_msg(started);
  return started >= 0;
}

IsoSource Hold(IsoFileSource* source) {
  return IsoSource::Adopt(source);
}

}  // namespace

IsoSource::IsoSource(const IsoSource& other) : source_(other.source_) {
  if (source_ != nullptr) Isofs().iso_file_source_ref(source_);
}

IsoSource::~IsoSource() {
  if (source_ != nullptr) Isofs().iso_file_source_unref(source_);
}

namespace {

int NothingToDo(IsoDataSource*) {
  return ISO_SUCCESS;
}
void FreeNothing(IsoDataSource*) {}

// The header of a file that zisofs compressed: its magic, the size of the contents, the
// header's length in 4-byte units, and the log2 of its block size.
constexpr uint8_t kZisofsMagic[8] = {0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07};

}  // namespace

std::shared_ptr<IsoFileSystem> IsoFileSystem::Open(std::unique_ptr<Medium> medium,
                                                   std::string& reason, const CodePage& codePage) {
  if (!StartLibrary(reason)) return nullptr;
  const uint32_t sessionStart = medium->SessionStart();
  std::shared_ptr<IsoFileSystem> fs(new IsoFileSystem(std::move(medium)));
  fs->sessionStart_ = sessionStart;
  fs->codePage_ = &codePage;
  fs->guard_ = std::make_unique<RecordGuard>(fs->sectors_, sessionStart);
  const int made = fs->ReadTree(false, &fs->read_.fs);
  if (made < 0) {
    fs->read_.fs = nullptr;
    reason = std::string("not a readable ISO 9660 image (libisofs: ") +
             Isofs().iso_error_to_msg(made) + ")";
    return nullptr;
  }
  if (fs->List(RootPath()).IsError()) {
    reason = "not a readable ISO 9660 image (its root directory cannot be read" +
             (fs->rootRefusal_.empty() ? "" : ": " + fs->rootRefusal_) + ")";
    return nullptr;
  }
  return fs;
}

IsoFileSystem::IsoFileSystem(std::unique_ptr<Medium> medium) : sectors_(std::move(medium)) {
  dataSource_ = static_cast<IsoDataSource*>(std::calloc(1, sizeof(IsoDataSource)));
  if (dataSource_ == nullptr) throw std::bad_alloc();
  dataSource_->refcount = 1;
  dataSource_->open = NothingToDo;
  dataSource_->close = NothingToDo;
  dataSource_->read_block = ReadBlock;
  dataSource_->free_data = FreeNothing;
  dataSource_->data = this;
}

IsoFileSystem::~IsoFileSystem() {
  for (Tree* tree : {&read_, &plain_}) {
    tree->directories.clear();  // the entries' sources hold the file system
    if (tree->fs != nullptr) Isofs().iso_filesystem_unref(tree->fs);
  }
  Isofs().iso_data_source_unref(dataSource_);
}

int IsoFileSystem::ReadTree(bool plain, iso_filesystem** fs) {
  IsoReadOpts* opts = nullptr;
  if (Isofs().iso_read_opts_new(&opts, 0) < 0) return ISO_OUT_OF_MEM;
  // The library prefers Rock Ridge, then Joliet, then ISO 9660:1999, then plain ISO 9660,
  // whose names it gives without their versions.
  Isofs().iso_read_opts_set_start_block(opts, sessionStart_);
  Isofs().iso_read_opts_set_no_rockridge(opts, plain);
  Isofs().iso_read_opts_set_no_joliet(opts, plain);
  Isofs().iso_read_opts_set_no_iso1999(opts, plain);
  Isofs().iso_read_opts_set_no_aaip(opts, 1);
  Isofs().iso_read_opts_set_no_md5(opts, 1);
  Isofs().iso_read_opts_set_ecma119_map(opts, 1);
  Isofs().iso_read_opts_set_input_charset(opts, "UTF-8");
  const int made = Isofs().iso_image_filesystem_new(dataSource_, opts, 0x1fffff, fs);
  Isofs().iso_read_opts_free(opts);
  return made;
}

int IsoFileSystem::ReadBlock(IsoDataSource* source, uint32_t lba, uint8_t* buffer) {
  auto* fs = static_cast<IsoFileSystem*>(source->data);
  // The first sector the library reads to list a directory is that directory's first.
  const bool spoiled = fs->listing_ && fs->guard_->Spoiled(lba);
  if (fs->listing_) fs->listedSector_ = lba;
  fs->listing_ = false;
  fs->lastSector_ = lba;
  const uint8_t* sector = spoiled ? nullptr : fs->sectors_.Sector(lba);
  if (sector == nullptr) return ISO_DATA_SOURCE_FAILURE;
  std::memcpy(buffer, sector, Medium::kSectorBytes);
  return ISO_SUCCESS;
}

IsoSource IsoFileSystem::DirectorySource(Tree& tree, const std::string& path) {
  if (path == RootPath()) {
    IsoFileSource* root = nullptr;
    if (tree.fs->get_root(tree.fs, &root) < 0) return nullptr;
    return Hold(root);
  }
  const size_t slash = path.rfind('/', path.size() - 2);
  if (slash == std::string::npos) return nullptr;
  ErrorOr<const IsoDirectory*> parent = List(tree, path.substr(0, slash + 1));
  if (parent.IsError()) return nullptr;
  const IsoEntry* entry =
      parent.Value()->Find(path.substr(slash + 1, path.size() - slash - 2), true);
  return entry != nullptr && entry->isDirectory ? entry->source : nullptr;
}

const IsoEntry* IsoDirectory::Find(const std::string& name, bool directoryWanted) const {
  // The entries' tags are their places: the lowest is the first.
  struct {
    const IsoEntry* ofKind = nullptr;
    const IsoEntry* first = nullptr;
  } found;
  names.ForEachTagOf(name, [&](uint32_t at) {
    const IsoEntry* entry = &entries[at];
    if (found.first == nullptr || entry < found.first) found.first = entry;
    if (entry->isDirectory == directoryWanted && (found.ofKind == nullptr || entry < found.ofKind))
      found.ofKind = entry;
  });
  return found.ofKind != nullptr ? found.ofKind : found.first;
}

ErrorOr<const IsoDirectory*> IsoFileSystem::List(const std::string& path) {
  return List(read_, path);
}

ErrorOr<const IsoDirectory*> IsoFileSystem::ListPlain(const std::string& path) {
  if (!plainTried_) {
    plainTried_ = true;
    if (ReadTree(true, &plain_.fs) < 0) plain_.fs = nullptr;
  }
  if (plain_.fs == nullptr) return DosError::kReadFault;
  return List(plain_, path);
}

ErrorOr<const IsoDirectory*> IsoFileSystem::List(Tree& tree, const std::string& path) {
  auto found = tree.directories.find(path);
  if (found != tree.directories.end()) return &found->second;
  if (tree.unreadable.count(path) != 0) return DosError::kReadFault;
  IsoSource directory = DirectorySource(tree, path);
  // The library reads all of a directory's records when it opens it, and refuses the
  // directory when it cannot read them or does not take one of them.
  listing_ = true;
  listedSector_ = -1;
  const int opened = !directory ? ISO_FILE_ERROR : Isofs().iso_file_source_open(directory.get());
  listing_ = false;
  if (opened < 0) {
    if (&tree == &read_ && path == RootPath()) rootRefusal_ = Isofs().iso_error_to_msg(opened);
    tree.unreadable.insert(path);
    return DosError::kReadFault;
  }
  const int64_t firstSector = listedSector_;
  // The children first, then their entries in a vector of their number: a vector of entries
  // grown one at a time would hold twice as much at its last step.
  std::vector<IsoFileSource*> children;
  IsoFileSource* child = nullptr;
  while (Isofs().iso_file_source_readdir(directory.get(), &child) == 1) children.push_back(child);
  IsoDirectory listed{{}, NameIndex(*codePage_), firstSector};
  listed.entries.reserve(children.size());
  size_t nameBytes = 0;
  for (IsoFileSource* const source : children) {
    IsoSource held = Hold(source);
    struct stat st {};
    char* name = Isofs().iso_file_source_get_name(source);
    if (name == nullptr || Isofs().iso_file_source_lstat(source, &st) < 0) {
      std::free(name);
      continue;
    }
    IsoEntry entry;
    entry.name = name;
    std::free(name);
    // A plain ISO 9660 name without an extension keeps its full stop where no version
    // followed it ("DIR."); DOS takes "DIR." as DIR.
    if (entry.name.size() > 1 && entry.name.back() == '.' &&
        entry.name.find_first_not_of('.') != std::string::npos)
      entry.name.pop_back();
    // A Rock Ridge symbolic link or device is no file a CD-ROM drive shows.
    if (entry.name.empty() || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) continue;
    entry.isDirectory = S_ISDIR(st.st_mode);
    // DOS counts a file's bytes in 32 bits: a larger file is read as far as that reaches.
    entry.size = static_cast<uint32_t>(std::min<off_t>(st.st_size, UINT32_MAX));
    entry.source = std::move(held);
    nameBytes += entry.name.size();
    listed.entries.push_back(std::move(entry));
  }
  children = {};
  Isofs().iso_file_source_close(directory.get());
  listed.names.Reserve(listed.entries.size(), nameBytes);
  for (uint32_t i = 0; i < listed.entries.size(); ++i)
    listed.names.Insert(listed.entries[i].name, i);
  return &tree.directories.emplace(path, std::move(listed)).first->second;
}

int64_t IsoFileSystem::FirstSector(const IsoEntry& file) {
  const auto [known, added] = firstSectors_.emplace(&file, -1);
  if (!added || file.size == 0) return known->second;
  // The first byte read is the first of its first sector; a handle that stands elsewhere in
  // the file moves back to it, as any other reader would.
  IsoFileReader reader(shared_from_this(), file);
  uint8_t byte = 0;
  lastSector_ = -1;
  if (!reader.Read(0, &byte, 1).IsError()) known->second = lastSector_;
  return known->second;
}

IsoFileReader::IsoFileReader(std::shared_ptr<IsoFileSystem> fileSystem, const IsoEntry& entry)
    : fileSystem_(std::move(fileSystem)),
      source_(entry.source),
      size_(entry.size),
      open_(&fileSystem_->OpenEntry(source_.get())) {
  if (open_->readers++ == 0) {
    open_->failed = Isofs().iso_file_source_open(source_.get()) < 0;
    // The library's reading of a file it has just opened stands at its start.
    if (!open_->failed) open_->position = 0;
  }
}

IsoFileReader::~IsoFileReader() {
  if (--open_->readers > 0) return;
  if (!open_->failed) Isofs().iso_file_source_close(source_.get());
  fileSystem_->closed_ = fileSystem_->open_.extract(source_.get());
}

IsoOpenFile& IsoFileSystem::OpenEntry(const iso_file_source* source) {
  const auto found = open_.find(source);
  if (found != open_.end()) return found->second;
  if (closed_.empty()) return open_[source];
  closed_.key() = source;
  closed_.mapped() = IsoOpenFile{};
  return open_.insert(std::move(closed_)).position->second;
}

ErrorOrVoid IsoFileReader::Read(uint32_t offset, uint8_t* out, uint32_t count) {
  if (count == 0) return Unit{};
  if (open_->failed) return DosError::kReadFault;
  if (offset < headerBytes_) {
    const uint32_t held = std::min(count, headerBytes_ - offset);
    std::memcpy(out, header_ + offset, held);
    offset += held;
    out += held;
    count -= held;
    if (count == 0) return Unit{};
  }
  // Handles on one file share the library's reading of it, each from its own position.
  if (open_->position != int64_t{offset}) {
    // Moving reads the sector there at once, unless the position starts a sector.
    open_->position = -1;
    if (Isofs().iso_file_source_lseek(source_.get(), offset, 0) != off_t{offset})
      return DosError::kReadFault;
    open_->position = offset;
  }
  if (Isofs().iso_file_source_read(source_.get(), out, count) != static_cast<int>(count)) {
    open_->position = -1;
    return DosError::kReadFault;
  }
  open_->position += count;
  return Unit{};
}

bool IsoFileReader::Compressed() {
  if (headerBytes_ == 0) {
    if (Read(0, header_, kHeaderBytes).IsError()) return false;
    headerBytes_ = kHeaderBytes;
  }
  return std::memcmp(header_, kZisofsMagic, sizeof kZisofsMagic) == 0 && header_[12] == 4 &&
         header_[13] >= 15 && header_[13] <= 17;
}

}  // namespace dos
