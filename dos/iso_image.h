#pragma once
// An ISO 9660 image file read through libiso9660: its directory tree under the names a user
// sees, and the bytes of its files, served from whole sectors through a small cache.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/error_or.h"

struct _iso9660_s;

namespace dos {

// One entry of a directory of the image, "." and ".." left out.
struct IsoEntry {
  std::string name;     // the name shown: Rock Ridge, else Joliet, else ISO 9660 without ";1"
  std::string libName;  // the name as libiso9660 finds it again in a path
  bool isDirectory = false;
  uint32_t lsn = 0;   // first sector of the extent
  uint32_t size = 0;  // bytes
};

// Which of the image's name sets is in use.
enum class IsoNames { kRockRidge, kJoliet, kPlain };

class IsoImage {
 public:
  static constexpr uint32_t kSectorBytes = 2048;
  // The cache holds a few runs of consecutive sectors, so that reading two or three files in
  // small pieces, turn about, costs one host read per run.
  static constexpr uint32_t kSectorsPerRun = 16;
  static constexpr int kRuns = 4;

  // Opens the image at hostPath; on failure returns nullptr and says why in reason.
  static std::unique_ptr<IsoImage> Open(const std::string& hostPath, std::string& reason);
  ~IsoImage();
  IsoImage(const IsoImage&) = delete;
  IsoImage& operator=(const IsoImage&) = delete;

  IsoNames Names() const { return names_; }
  // The image file's host identity (device, inode).
  dev_t Device() const { return device_; }
  ino_t Inode() const { return inode_; }

  // Directories are known by their path in the image: the root's, and that of an entry of
  // the directory at `directory`.
  static std::string RootPath() { return "/"; }
  static std::string PathOf(const std::string& directory, const IsoEntry& entry) {
    return directory + entry.libName + "/";
  }
  // The entries of the directory at path, in the image's own order. Error 30 when the image
  // cannot give that directory: its sectors, or those of a directory on its path, are missing
  // or hold a record that does not fit its sector.
  ErrorOr<const std::vector<IsoEntry>*> List(const std::string& path);

  // Copies count bytes from offset bytes into the extent that starts at sector lsn. Error 30
  // when the image ends or fails before the last of them; nothing is copied then.
  ErrorOrVoid Read(uint32_t lsn, uint64_t offset, uint8_t* out, uint32_t count);

  // Host reads of sector runs so far (what the cache saves is visible to tests).
  uint64_t RunReads() const { return runReads_; }

 private:
  struct Run {
    uint64_t first = UINT64_MAX;  // first sector held; UINT64_MAX: empty
    uint32_t validBytes = 0;      // bytes the image really gave
    uint64_t lastUse = 0;
    std::unique_ptr<uint8_t[]> bytes;
  };

  IsoImage(_iso9660_s* iso, IsoNames names, uint64_t imageBytes);
  const Run* RunFor(uint64_t sector);
  // True when the records of the directory at path, and of each directory on its way, lie
  // wholly inside their sectors, and its sectors inside the image.
  bool RecordsSound(const std::string& path);

  _iso9660_s* iso_;
  IsoNames names_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  uint64_t imageBytes_ = 0;
  std::map<std::string, std::vector<IsoEntry>> directories_;
  // The directories the image could not give, so that a damaged one costs one attempt, not
  // one per name.
  std::set<std::string> unreadable_;
  bool rockRidge_ = false;  // an entry listed so far carries Rock Ridge fields
  Run runs_[kRuns];
  uint64_t useClock_ = 0;
  uint64_t runReads_ = 0;
};

}  // namespace dos
