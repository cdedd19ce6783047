#include "dos/iso_image.h"

#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace dos {
namespace {

// The library reports damaged images on standard error; the run's standard error belongs to
// the program, so the layer keeps the library quiet and answers with DOS errors instead.
void QuietLog(cdio_log_level_t, const char*) {}

// An ISO 9660 name without its version (";1") and without the full stop that a name with no
// extension carries ("DIR.;1" is DIR).
std::string PlainName(const char* raw) {
  std::string name = raw;
  size_t semicolon = name.rfind(';');
  if (semicolon != std::string::npos &&
      name.find_first_not_of("0123456789", semicolon + 1) == std::string::npos) {
    name.resize(semicolon);
  }
  if (name.size() > 1 && name.back() == '.') name.pop_back();
  return name;
}

// Reads one directory into entries; false when the image cannot give it.
bool ReadDirectory(iso9660_t* iso, const std::string& path, IsoNames names,
                   std::vector<IsoEntry>& entries, bool* rockRidge) {
  CdioList_t* list = iso9660_ifs_readdir(iso, path.c_str());
  if (list == nullptr) return false;
  CdioListNode_t* node;
  _CDIO_LIST_FOREACH(node, list) {
    auto* stat = static_cast<iso9660_stat_t*>(_cdio_list_node_data(node));
    if (rockRidge != nullptr && stat->rr.b3_rock == yep) *rockRidge = true;
    const char* raw = stat->filename;
    if (raw[0] == '\0' || std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0) continue;
    IsoEntry entry;
    entry.libName = raw;
    entry.name = names == IsoNames::kPlain ? PlainName(raw) : entry.libName;
    entry.isDirectory = stat->type == iso9660_stat_s::_STAT_DIR;
    entry.lsn = static_cast<uint32_t>(stat->lsn);
    entry.size = stat->size;
    if (!entry.name.empty()) entries.push_back(std::move(entry));
  }
  iso9660_filelist_free(list);
  return true;
}

// Reads the root directory of the tree the library chose, unless the volume descriptor puts
// it past the end of the image: a damaged size that the library would allocate first.
bool ReadRoot(iso9660_t* iso, uint64_t imageBytes, IsoNames names, std::vector<IsoEntry>& entries,
              bool* rockRidge) {
  iso9660_stat_t* root = iso9660_ifs_stat(iso, "/");
  if (root == nullptr) return false;
  const bool fits =
      uint64_t{static_cast<uint32_t>(root->lsn)} * IsoImage::kSectorBytes + root->size <=
      imageBytes;
  iso9660_stat_free(root);
  return fits && ReadDirectory(iso, "/", names, entries, rockRidge);
}

}  // namespace

std::unique_ptr<IsoImage> IsoImage::Open(const std::string& hostPath, std::string& reason) {
  cdio_log_set_handler(QuietLog);
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = "not a regular file";
    return nullptr;
  }
  // Rock Ridge lives in the primary tree; the library reads it there unless asked for Joliet,
  // whose tree has no Rock Ridge entries. So the primary tree is looked at first.
  std::vector<IsoEntry> root;
  bool rockRidge = false;
  iso9660_t* iso = iso9660_open_ext(hostPath.c_str(), ISO_EXTENSION_ROCK_RIDGE);
  if (iso == nullptr) {
    reason = "not a readable ISO 9660 image";
    return nullptr;
  }
  const uint64_t imageBytes = static_cast<uint64_t>(st.st_size);
  if (!ReadRoot(iso, imageBytes, IsoNames::kPlain, root, &rockRidge)) {
    iso9660_close(iso);
    reason = "not a readable ISO 9660 image (its root directory cannot be read)";
    return nullptr;
  }
  IsoNames names = IsoNames::kRockRidge;
  if (!rockRidge) {
    names = IsoNames::kPlain;
    iso9660_t* joliet = iso9660_open_ext(hostPath.c_str(), ISO_EXTENSION_JOLIET);
    std::vector<IsoEntry> jolietRoot;
    if (joliet != nullptr && iso9660_ifs_get_joliet_level(joliet) > 0 &&
        ReadRoot(joliet, imageBytes, IsoNames::kJoliet, jolietRoot, nullptr)) {
      iso9660_close(iso);
      iso = joliet;
      names = IsoNames::kJoliet;
    } else if (joliet != nullptr) {
      iso9660_close(joliet);
    }
  }
  std::unique_ptr<IsoImage> image(new IsoImage(iso, names));
  image->device_ = st.st_dev;
  image->inode_ = st.st_ino;
  image->imageBytes_ = imageBytes;
  return image;
}

IsoImage::IsoImage(_iso9660_s* iso, IsoNames names) : iso_(iso), names_(names) {
  for (Run& run : runs_) run.bytes = std::make_unique<uint8_t[]>(kSectorsPerRun * kSectorBytes);
}

IsoImage::~IsoImage() {
  iso9660_close(iso_);
}

ErrorOr<const std::vector<IsoEntry>*> IsoImage::List(const std::string& path) {
  auto found = directories_.find(path);
  if (found != directories_.end()) return &found->second;
  if (unreadable_.count(path) != 0) return DosError::kReadFault;
  // A damaged directory entry can claim gigabytes, which the library would allocate before
  // it finds them missing; a directory that ends past the end of the image cannot be read.
  auto extent = extents_.find(path);
  std::vector<IsoEntry> entries;
  if ((extent != extents_.end() &&
       uint64_t{extent->second.first} * kSectorBytes + extent->second.second > imageBytes_) ||
      !ReadDirectory(iso_, path, names_, entries, nullptr)) {
    unreadable_.insert(path);
    return DosError::kReadFault;
  }
  for (const IsoEntry& entry : entries) {
    if (entry.isDirectory) extents_[PathOf(path, entry)] = {entry.lsn, entry.size};
  }
  return &directories_.emplace(path, std::move(entries)).first->second;
}

const IsoImage::Run* IsoImage::RunFor(uint64_t sector) {
  uint64_t first = sector - sector % kSectorsPerRun;
  Run* victim = &runs_[0];
  for (Run& run : runs_) {
    if (run.first == first) {
      run.lastUse = ++useClock_;
      return &run;
    }
    if (run.lastUse < victim->lastUse) victim = &run;
  }
  victim->first = first;
  victim->lastUse = ++useClock_;
  victim->validBytes = 0;
  ++runReads_;
  // The library addresses sectors with a signed 32-bit number; a run beyond it reads nothing.
  if (first <= static_cast<uint64_t>(INT32_MAX - kSectorsPerRun)) {
    long got =
        iso9660_iso_seek_read(iso_, victim->bytes.get(), static_cast<lsn_t>(first), kSectorsPerRun);
    victim->validBytes =
        static_cast<uint32_t>(std::clamp<long>(got, 0, long{kSectorsPerRun} * long{kSectorBytes}));
  }
  return victim;
}

ErrorOrVoid IsoImage::Read(uint32_t lsn, uint64_t offset, uint8_t* out, uint32_t count) {
  constexpr uint64_t kRunBytes = uint64_t{kSectorsPerRun} * kSectorBytes;
  uint64_t at = uint64_t{lsn} * kSectorBytes + offset;  // byte address in the image
  // Check the whole range first, so a failed read leaves the caller's buffer untouched.
  for (uint64_t a = at; a < at + count; a = (a / kRunBytes + 1) * kRunBytes) {
    const Run* run = RunFor(a / kSectorBytes);
    uint64_t need =
        std::min<uint64_t>(at + count, (a / kRunBytes + 1) * kRunBytes) - run->first * kSectorBytes;
    if (need > run->validBytes) return DosError::kReadFault;
  }
  uint32_t done = 0;
  while (done < count) {
    uint64_t a = at + done;
    const Run* run = RunFor(a / kSectorBytes);
    uint64_t within = a - run->first * kSectorBytes;
    uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(count - done, kRunBytes - within));
    std::memcpy(out + done, run->bytes.get() + within, piece);
    done += piece;
  }
  return Unit{};
}

}  // namespace dos
