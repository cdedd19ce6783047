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
                   std::vector<IsoEntry>& entries, bool& rockRidge) {
  CdioList_t* list = iso9660_ifs_readdir(iso, path.c_str());
  if (list == nullptr) return false;
  CdioListNode_t* node;
  _CDIO_LIST_FOREACH(node, list) {
    auto* stat = static_cast<iso9660_stat_t*>(_cdio_list_node_data(node));
    if (stat->rr.b3_rock == yep) rockRidge = true;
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

// A directory record: its length, then 31 bytes of extent, size, date and flags, then the
// length of its identifier, the identifier, a pad byte when that length is even, and what
// is left of the record is its System Use area.
constexpr uint32_t kRecordHead = 33;
constexpr uint32_t kIdentifierLengthAt = 32;

// True when each record of the sector lies wholly inside it, identifier and System Use area
// inside the record. A record does not cross a sector boundary: a zero length byte says that
// the rest of the sector is padding.
bool RecordsFitSector(const uint8_t* sector) {
  uint32_t at = 0;
  while (at < IsoImage::kSectorBytes) {
    const uint32_t length = sector[at];
    if (length == 0) return true;
    if (length < kRecordHead || at + length > IsoImage::kSectorBytes) return false;
    const uint32_t identifier = sector[at + kIdentifierLengthAt];
    const uint32_t systemUse = kRecordHead + identifier + (identifier % 2 == 0 ? 1 : 0);
    if (systemUse > length) return false;
    at += length;
  }
  return true;
}

}  // namespace

std::unique_ptr<IsoImage> IsoImage::Open(const std::string& hostPath, std::string& reason) {
  cdio_log_set_handler(QuietLog);
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = "not a regular file";
    return nullptr;
  }
  const uint64_t imageBytes = static_cast<uint64_t>(st.st_size);
  // Rock Ridge lives in the primary tree; the library reads it there unless asked for Joliet,
  // whose tree has no Rock Ridge entries. So the primary tree is looked at first.
  iso9660_t* iso = iso9660_open_ext(hostPath.c_str(), ISO_EXTENSION_ROCK_RIDGE);
  if (iso == nullptr) {
    reason = "not a readable ISO 9660 image";
    return nullptr;
  }
  std::unique_ptr<IsoImage> image(new IsoImage(iso, IsoNames::kPlain, imageBytes));
  if (image->List(RootPath()).IsError()) {
    reason = "not a readable ISO 9660 image (its root directory cannot be read)";
    return nullptr;
  }
  if (image->rockRidge_) {
    // The root was listed under its ISO 9660 names; it is listed again under the others.
    image->names_ = IsoNames::kRockRidge;
    image->directories_.clear();
  } else if (iso9660_t* joliet = iso9660_open_ext(hostPath.c_str(), ISO_EXTENSION_JOLIET)) {
    const bool hasJoliet = iso9660_ifs_get_joliet_level(joliet) > 0;
    std::unique_ptr<IsoImage> jolietImage(new IsoImage(joliet, IsoNames::kJoliet, imageBytes));
    if (hasJoliet && !jolietImage->List(RootPath()).IsError()) image = std::move(jolietImage);
  }
  image->device_ = st.st_dev;
  image->inode_ = st.st_ino;
  return image;
}

IsoImage::IsoImage(_iso9660_s* iso, IsoNames names, uint64_t imageBytes)
    : iso_(iso), names_(names), imageBytes_(imageBytes) {
  for (Run& run : runs_) run.bytes = std::make_unique<uint8_t[]>(kSectorsPerRun * kSectorBytes);
}

IsoImage::~IsoImage() {
  iso9660_close(iso_);
}

ErrorOr<const std::vector<IsoEntry>*> IsoImage::List(const std::string& path) {
  auto found = directories_.find(path);
  if (found != directories_.end()) return &found->second;
  if (unreadable_.count(path) != 0) return DosError::kReadFault;
  std::vector<IsoEntry> entries;
  if (!RecordsSound(path) || !ReadDirectory(iso_, path, names_, entries, rockRidge_)) {
    unreadable_.insert(path);
    return DosError::kReadFault;
  }
  return &directories_.emplace(path, std::move(entries)).first->second;
}

// The library lists a directory from the sectors that its path leads to, trusting the
// records it finds there and in each directory on the way; so those records are checked
// here first, each directory's parent before it.
bool IsoImage::RecordsSound(const std::string& path) {
  if (path != RootPath()) {
    const size_t slash = path.rfind('/', path.size() - 2);
    if (slash == std::string::npos || List(path.substr(0, slash + 1)).IsError()) return false;
  }
  iso9660_stat_t* stat = iso9660_ifs_stat(iso_, path.c_str());
  if (stat == nullptr) return false;
  const uint64_t lsn = static_cast<uint32_t>(stat->lsn);
  const uint64_t sectors = stat->secsize;
  iso9660_stat_free(stat);
  // A damaged record can claim gigabytes, which the library would allocate before it found
  // them missing; a directory that ends past the end of the image cannot be read.
  if ((lsn + sectors) * kSectorBytes > imageBytes_) return false;
  uint8_t sector[kSectorBytes];
  for (uint64_t s = 0; s < sectors; ++s) {
    if (Read(static_cast<uint32_t>(lsn), s * kSectorBytes, sector, kSectorBytes).IsError() ||
        !RecordsFitSector(sector)) {
      return false;
    }
  }
  return true;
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
