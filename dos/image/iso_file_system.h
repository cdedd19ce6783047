// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file system of an image drive's medium, read by libisofs through its sectors: the
// directory tree under the names a user sees (Rock Ridge, else Joliet, else ISO 9660:1999, else
// ISO 9660; relocated directories where Rock Ridge puts them), the disc's plain ISO 9660 tree
// beside it when asked for, and the bytes of its files (a multi-extent file whole), served from
// whole sectors through a small cache. Names are shown without a version (";1") or a trailing
// full stop: "DIR.;1" and "DIR." are DIR, as DOS names them.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos/drives/name_index.h"
#include "dos/error_or.h"
#include "dos/image/disc_file_system.h"
#include "dos/image/record_guard.h"
#include "dos/media/medium.h"
#include "dos/media/sector_cache.h"

struct iso_file_source;
struct iso_filesystem;
struct iso_data_source;

namespace dos {

// A hold on one of the library's file sources, by the library's own count: a listing of twenty
// thousand entries holds as many.
class IsoSource {
 public:
  IsoSource() = default;
  IsoSource(std::nullptr_t) {}
  // Takes over the hold that the library handed out with `source`.
  static IsoSource Adopt(iso_file_source* source) {
    IsoSource held;
    held.source_ = source;
    return held;
  }
  IsoSource(const IsoSource& other);
  IsoSource(IsoSource&& other) noexcept : source_(other.source_) { other.source_ = nullptr; }
  IsoSource& operator=(IsoSource other) noexcept {
    std::swap(source_, other.source_);
    return *this;
  }
  ~IsoSource();
  iso_file_source* get() const { return source_; }
  explicit operator bool() const { return source_ != nullptr; }

 private:
  iso_file_source* source_ = nullptr;
};

// One entry of a directory of the image; its name as the library gives it but for a trailing
// full stop.
struct IsoEntry : DiscEntry {
  uint32_t size = 0;  // bytes
  // The library's handle on the entry, which it reads the entry through; held while the
  // listing is.
  IsoSource source;
};

// A directory of the image as listed once: its entries, and their names indexed, each tagged
// with its place among the entries. An image never changes, so neither does a listing.
struct IsoDirectory {
  std::vector<IsoEntry> entries;
  NameIndex names;
  int64_t firstSector = -1;  // of its records, as the library read them

  // The first entry of that name and kind, else the first of that name; nullptr for none.
  // Without their versions, ISO 9660 names can repeat: a directory FOO and a file FOO.;1 are
  // both FOO.
  const IsoEntry* Find(const std::string& name, bool directoryWanted) const;
};

class IsoFileSystem;

// A file that readers have opened in the library; its handles share the library's reading.
struct IsoOpenFile {
  int readers = 0;
  bool failed = false;    // the library could not open the file
  int64_t position = -1;  // where the library's reading stands; -1: unknown
};

// The bytes of one file of the image, read from its sections on the medium.
class IsoFileReader : public DiscFileReader {
 public:
  IsoFileReader(std::shared_ptr<IsoFileSystem> fileSystem, const IsoEntry& entry);
  ~IsoFileReader() override;
  IsoFileReader(const IsoFileReader&) = delete;
  IsoFileReader& operator=(const IsoFileReader&) = delete;

  uint32_t Size() const override { return size_; }
  ErrorOrVoid Read(uint32_t offset, uint8_t* out, uint32_t count) override;
  // True when the file is stored compressed (zisofs): its bytes are not its contents.
  bool Compressed();

  // The length of a zisofs header, which Compressed reads.
  static constexpr uint32_t kHeaderBytes = 16;

 private:
  std::shared_ptr<IsoFileSystem> fileSystem_;
  IsoSource source_;
  uint32_t size_;
  IsoOpenFile* open_;  // the file system's entry for source_, which stays where it is
  // The file's first bytes as Compressed read them, kept for the first read (which would
  // otherwise seek back and read the first sector again); headerBytes_ 0 when not read.
  uint8_t header_[kHeaderBytes] = {};
  uint32_t headerBytes_ = 0;
};

class IsoFileSystem : public std::enable_shared_from_this<IsoFileSystem> {
 public:
  // Reads the file system of the medium; on failure returns nullptr and says why in reason.
  // Its names are read as DOS names in `codePage`.
  static std::shared_ptr<IsoFileSystem> Open(std::unique_ptr<Medium> medium, std::string& reason,
                                             const CodePage& codePage = CodePage::Default());
  ~IsoFileSystem();
  IsoFileSystem(const IsoFileSystem&) = delete;
  IsoFileSystem& operator=(const IsoFileSystem&) = delete;

  // Directories are known by their path in the image: the root's, and that of an entry of
  // the directory at `directory`.
  static std::string RootPath() { return DiscFileSystem::RootPath(); }
  static std::string PathOf(const std::string& directory, const IsoEntry& entry) {
    return DiscFileSystem::PathOf(directory, entry.name);
  }
  // The directory at path, listed when first asked. Error 30 when the image cannot give it:
  // the library cannot read it or a directory on its path.
  ErrorOr<const IsoDirectory*> List(const std::string& path);
  // The same in the disc's plain ISO 9660 tree, read with Rock Ridge, Joliet and ISO 9660:1999
  // left aside the first time it is asked for. On a disc with none of those it is the tree of
  // List again; with Rock Ridge it has the same directories, sector for sector.
  ErrorOr<const IsoDirectory*> ListPlain(const std::string& path);
  // The sector a file's bytes start at, found by reading its first byte (the library tells no
  // more of where a file lies); -1 for an empty file or one the medium cannot give. The
  // files of two trees that start at one sector are one file.
  int64_t FirstSector(const IsoEntry& file);

  const CodePage& Names() const { return *codePage_; }

  // Host reads of sector runs so far (what the cache saves is visible to tests).
  uint64_t RunReads() const { return sectors_.RunReads(); }

 private:
  friend class IsoFileReader;

  // One tree of the disc as the library reads it, and its directories as listed so far.
  struct Tree {
    iso_filesystem* fs = nullptr;
    std::map<std::string, IsoDirectory> directories;
    // The directories the image could not give, so that a damaged one costs one attempt, not
    // one per name.
    std::set<std::string> unreadable;
  };

  explicit IsoFileSystem(std::unique_ptr<Medium> medium);
  static int ReadBlock(iso_data_source* source, uint32_t lba, uint8_t* buffer);
  // The library's reading of the tree it prefers, or of the plain one; the code it fails with.
  int ReadTree(bool plain, iso_filesystem** fs);
  ErrorOr<const IsoDirectory*> List(Tree& tree, const std::string& path);
  IsoSource DirectorySource(Tree& tree, const std::string& path);
  IsoOpenFile& OpenEntry(const iso_file_source* source);

  SectorCache sectors_;
  const CodePage* codePage_ = &CodePage::Default();
  std::unique_ptr<RecordGuard> guard_;
  uint32_t sessionStart_ = 0;
  bool listing_ = false;       // the library is about to read the records of a directory
  int64_t listedSector_ = -1;  // the first sector it read of the directory it listed last
  int64_t lastSector_ = -1;    // the sector it read last
  iso_data_source* dataSource_ = nullptr;  // the library frees it with its last reference
  Tree read_;                              // the tree a user sees
  Tree plain_;                             // the plain tree, when it has been asked for
  bool plainTried_ = false;
  std::string rootRefusal_;  // why the library refused the root, when it did
  // The sectors FirstSector found, kept apart from the entries: few files are ever asked for.
  std::unordered_map<const IsoEntry*, int64_t> firstSectors_;
  // The files that readers have opened in the library, by its handle; the entry of the file
  // closed last kept for the next open, as a run opens one catalogue after another.
  std::map<const iso_file_source*, IsoOpenFile> open_;
  std::map<const iso_file_source*, IsoOpenFile>::node_type closed_;
};

}  // namespace dos
