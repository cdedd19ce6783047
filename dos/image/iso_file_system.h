#pragma once
// The file system of an image drive's medium, read by libisofs through its sectors: the
// directory tree under the names a user sees (Rock Ridge, else Joliet, else ISO 9660 without
// versions; relocated directories where Rock Ridge puts them) and the bytes of its files (a
// multi-extent file whole), served from whole sectors through a small cache.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dos/drives/name_index.h"
#include "dos/error_or.h"
#include "dos/image/record_guard.h"
#include "dos/media/medium.h"
#include "dos/media/sector_cache.h"

struct iso_file_source;
struct iso_filesystem;
struct iso_data_source;

namespace dos {

// One entry of a directory of the image, "." and ".." left out.
struct IsoEntry {
  std::string name;  // the name shown, as the library gives it
  bool isDirectory = false;
  uint32_t size = 0;  // bytes
  // The library's handle on the entry, which it reads the entry through; held while the
  // listing is.
  std::shared_ptr<iso_file_source> source;
};

// A directory of the image as listed once: its entries, and their names indexed, each tagged
// with its place among the entries. An image never changes, so neither does a listing.
struct IsoDirectory {
  std::vector<IsoEntry> entries;
  NameIndex names;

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
class IsoFileReader {
 public:
  IsoFileReader(std::shared_ptr<IsoFileSystem> fileSystem, const IsoEntry& entry);
  ~IsoFileReader();
  IsoFileReader(const IsoFileReader&) = delete;
  IsoFileReader& operator=(const IsoFileReader&) = delete;

  // Copies count bytes from offset; error 30 when the medium fails before the last of them,
  // as a host file's read does, with what out holds then left unspecified.
  ErrorOrVoid Read(uint32_t offset, uint8_t* out, uint32_t count);
  // True when the file is stored compressed (zisofs): its bytes are not its contents.
  bool Compressed();

 private:
  std::shared_ptr<IsoFileSystem> fileSystem_;
  std::shared_ptr<iso_file_source> source_;
  IsoOpenFile* open_;  // the file system's entry for source_, which stays where it is
};

class IsoFileSystem {
 public:
  // Reads the file system of the medium; on failure returns nullptr and says why in reason.
  static std::shared_ptr<IsoFileSystem> Open(std::unique_ptr<Medium> medium, std::string& reason);
  ~IsoFileSystem();
  IsoFileSystem(const IsoFileSystem&) = delete;
  IsoFileSystem& operator=(const IsoFileSystem&) = delete;

  // Directories are known by their path in the image: the root's, and that of an entry of
  // the directory at `directory`.
  static std::string RootPath() { return "/"; }
  static std::string PathOf(const std::string& directory, const IsoEntry& entry) {
    return directory + entry.name + "/";
  }
  // The directory at path, listed when first asked. Error 30 when the image cannot give it:
  // the library cannot read it or a directory on its path.
  ErrorOr<const IsoDirectory*> List(const std::string& path);

  // Host reads of sector runs so far (what the cache saves is visible to tests).
  uint64_t RunReads() const { return sectors_.RunReads(); }

 private:
  friend class IsoFileReader;

  explicit IsoFileSystem(std::unique_ptr<Medium> medium);
  static int ReadBlock(iso_data_source* source, uint32_t lba, uint8_t* buffer);
  std::shared_ptr<iso_file_source> DirectorySource(const std::string& path);

  SectorCache sectors_;
  std::unique_ptr<RecordGuard> guard_;
  bool listing_ = false;  // the library is about to read the records of a directory
  iso_data_source* dataSource_ = nullptr;  // the library frees it with its last reference
  iso_filesystem* fs_ = nullptr;
  std::map<std::string, IsoDirectory> directories_;
  // The directories the image could not give, so that a damaged one costs one attempt, not
  // one per name.
  std::set<std::string> unreadable_;
  std::string rootRefusal_;  // why the library refused the root, when it did
  // The files that readers have opened in the library, by its handle.
  std::map<const iso_file_source*, IsoOpenFile> open_;
};

}  // namespace dos
