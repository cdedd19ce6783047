// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/sheet_medium.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "dos/media/names_case_aside.h"
#include "dos/media/regular_file.h"
#include "dos/message_text.h"

namespace dos {
namespace {

// The gaps between sessions that no dump holds: the lead-out of the session before (90 seconds
// after the first, 30 after each later one) and the lead-in of the next (60 seconds); the next
// session's first track then has its pregap, 2 seconds unless the sheet says otherwise.
constexpr uint64_t kFirstLeadOut = 6750;
constexpr uint64_t kLaterLeadOut = 2250;
constexpr uint64_t kLeadIn = 4500;
constexpr uint64_t kSessionPregap = 150;

// A sheet is a few lines a track; anything far larger is not one.
constexpr size_t kMostSheetBytes = 1 << 20;

// A disc of more sectors than this is none (99 minutes at 75 sectors a second).
constexpr uint64_t kMostSectors = uint64_t{99} * 60 * 75;

// A volume's primary volume descriptor lies among the descriptors from sector 16 of its session;
// it holds the root directory's record, whose extent is the root's sector on the disc.
constexpr uint32_t kFirstDescriptor = 16;
constexpr uint32_t kMostDescriptors = 64;
constexpr uint32_t kRootRecordAt = 156;
// How far from where a sheet puts a track its volume is looked for: a gap between sessions
// dropped or counted twice, and as much again.
constexpr uint64_t kNearSectors = 2 * (kFirstLeadOut + kLeadIn + kSessionPregap);
constexpr uint32_t kSectorsARead = 64;

uint32_t Little32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

uint32_t Big32(const uint8_t* bytes) {
  return uint32_t{bytes[3]} | uint32_t{bytes[2]} << 8 | uint32_t{bytes[1]} << 16 |
         uint32_t{bytes[0]} << 24;
}

// The root directory's sector on the disc, as the primary volume descriptor of the volume that
// `track` (read from its first sector as 0) opens names it; nullopt when it opens none.
std::optional<uint32_t> RootSector(Medium& track) {
  uint8_t sector[Medium::kSectorBytes];
  for (uint32_t s = kFirstDescriptor; s < kFirstDescriptor + kMostDescriptors; ++s) {
    if (track.Read(s, 1, sector) != 1 || std::memcmp(sector + 1, "CD001", 5) != 0) break;
    if (sector[0] == 1) return Little32(sector + kRootRecordAt + 2);
    if (sector[0] == 255) break;
  }
  return std::nullopt;
}

// True when the sector opens a directory whose first record (".", a directory) names `root`
// as its own extent, in both byte orders.
bool NamesItself(const uint8_t* sector, uint32_t root) {
  return sector[0] >= 34 && (sector[25] & 2) != 0 && sector[32] == 1 && sector[33] == 0 &&
         Little32(sector + 2) == root && Big32(sector + 6) == root;
}

// Where the volume that a data track opens puts the track, when not at `start`, where the
// sheet's arithmetic puts it: the track starts at the root's sector less the root's place in
// the track. It is looked for within kNearSectors of `start`, never before `earliest` (over the
// track before), and taken only when one place fits; `problem` says why none is, where a
// volume lies in the track but neither at the sheet's place nor at one other.
struct VolumePlace {
  std::optional<uint64_t> start;
  std::string problem;
};

VolumePlace PlaceOfVolume(int fd, const SectorLayout& layout, uint64_t at, uint64_t sectors,
                          uint64_t start, uint64_t earliest) {
  const int copy = dup(fd);
  if (copy < 0) return {};
  SectorFileMedium track(copy, layout, TrackPlace{at, sectors, 0});
  const std::optional<uint32_t> root = RootSector(track);
  if (!root) return {};
  std::vector<uint8_t> buffer(size_t{kSectorsARead} * Medium::kSectorBytes);
  if (*root >= start && *root - start < sectors &&
      track.Read(*root - start, 1, buffer.data()) == 1 && NamesItself(buffer.data(), *root)) {
    return {};
  }
  // The track's sectors whose start (the root's sector less theirs) lies within reach.
  const uint64_t lowest = std::max(earliest, start > kNearSectors ? start - kNearSectors : 0);
  const uint64_t highest = start + kNearSectors;
  std::vector<uint64_t> fits;
  if (*root >= lowest) {
    uint64_t k = std::max<uint64_t>(*root > highest ? *root - highest : 0, kFirstDescriptor + 1);
    const uint64_t last = std::min<uint64_t>(*root - lowest, sectors == 0 ? 0 : sectors - 1);
    while (k <= last && fits.size() < 2) {
      const uint32_t got = track.Read(
          k, static_cast<uint32_t>(std::min<uint64_t>(kSectorsARead, last - k + 1)), buffer.data());
      if (got == 0) break;
      for (uint32_t s = 0; s < got; ++s) {
        if (NamesItself(buffer.data() + size_t{s} * Medium::kSectorBytes, *root))
          fits.push_back(*root - (k + s));
      }
      k += got;
    }
  }
  if (fits.size() == 1) return {fits[0], ""};
  // A track that ends before its root is cut short rather than misplaced: the file system says so.
  if (fits.empty() && *root >= start + sectors) return {};
  return {std::nullopt, fits.empty() ? ", nor near it" : ", and it fits several places near it"};
}

// The layout of a data track's sectors as its file holds them, where that contradicts the
// sheet (mdf2iso --cue says MODE1/2352 of 2048-byte sectors): the content tells, by the sync
// pattern and header of its first sector or by where its volume descriptor lies. nullopt for a
// track said to be raw whose file holds nothing raw there.
std::optional<SectorLayout> HeldLayout(int fd, const SheetTrack& t) {
  const std::optional<SectorLayout> seen = SectorFileMedium::LayoutAt(fd, t.indexOneAt);
  if (!seen) {
    if (t.layout.stride >= SectorFileMedium::kRawSectorBytes) return std::nullopt;
    return t.layout;
  }
  // Raw sectors of a mode without data, and a pregap in the file, which the sheet counts in its
  // own sectors, leave the sheet's word.
  if (seen->dataAt == 0 && seen->stride != Medium::kSectorBytes) return t.layout;
  if (seen->stride != t.layout.stride && t.pregapAt != t.indexOneAt) return t.layout;
  return *seen;
}

// The sheet's data tracks at their addresses on the disc, each read as a file of sectors.
class SheetMedium : public Medium {
 public:
  SheetMedium(std::vector<std::unique_ptr<SectorFileMedium>> tracks, uint32_t sessionStart)
      : tracks_(std::move(tracks)), sessionStart_(sessionStart) {}

  uint32_t Read(uint64_t first, uint32_t count, uint8_t* out) override {
    // A track gives nothing outside its own sectors.
    for (const auto& track : tracks_) {
      const uint32_t got = track->Read(first, count, out);
      if (got > 0) return got;
    }
    return 0;
  }
  uint32_t SessionStart() const override { return sessionStart_; }
  std::vector<std::string> HostFiles() const override { return files_; }

  std::vector<std::string> files_;

 private:
  std::vector<std::unique_ptr<SectorFileMedium>> tracks_;
  uint32_t sessionStart_;
};

}  // namespace

std::string ReadSheet(const SheetSource& sheet) {
  RegularFile file;
  if (sheet.fd < 0) {
    file = OpenRegularFile(sheet.path);
  } else if ((file.fd = dup(sheet.fd)) < 0) {
    file.why = HostReason(errno);
  }
  if (file.fd < 0) throw std::invalid_argument(sheet.path + ": " + file.why);
  const int fd = file.fd;
  std::string text(kMostSheetBytes + 1, '\0');
  text.resize(ReadFileAt(fd, reinterpret_cast<uint8_t*>(text.data()), text.size(), 0));
  close(fd);
  if (text.size() > kMostSheetBytes)
    throw std::invalid_argument(sheet.path + ": too large for a sheet");
  return text;
}

namespace {

// The host path of a file the sheet at sheetPath names: the name as it stands (relative to the
// sheet's folder); where that is nothing, the one file beside the sheet whose name is the named
// one's last part, case aside, as sheets made on Windows name their files ("DISC.BIN",
// "C:\DUMPS\disc.bin"). A name that several files match but for case names none of them.
std::string HostFileBeside(const std::string& sheetPath, const std::string& named) {
  const std::string exact = PathBesideSheet(sheetPath, named);
  struct stat st {};
  if (lstat(exact.c_str(), &st) == 0) return exact;
  const size_t cut = named.find_last_of("\\/");
  const std::string last = cut == std::string::npos ? named : named.substr(cut + 1);
  if (last.empty()) return exact;
  const size_t slash = sheetPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : sheetPath.substr(0, slash + 1);
  const std::vector<std::string> found = NamesCaseAside(folder, last);
  if (found.size() > 1) {
    throw std::invalid_argument(sheetPath + ": " + named +
                                ": several files beside the sheet match it but for case");
  }
  return found.size() == 1 ? PathBesideSheet(sheetPath, found[0]) : exact;
}

}  // namespace

Sheet::File SheetFile(const SheetSource& sheet, const std::string& named) {
  if (sheet.members == nullptr) return {named, HostFileBeside(sheet.path, named)};
  return {named, "", sheet.members->Find(sheet.entry, named)};
}

std::string PathBesideSheet(const std::string& sheetPath, const std::string& named) {
  if (!named.empty() && named[0] == '/') return named;
  const size_t slash = sheetPath.rfind('/');
  return slash == std::string::npos ? named : sheetPath.substr(0, slash + 1) + named;
}

std::unique_ptr<Medium> OpenSheetMedium(const std::string& sheetPath, const Sheet& sheet) {
  std::vector<int> fds;
  std::vector<uint64_t> sizes;
  auto fail = [&](const std::string& reason) {
    for (int fd : fds) close(fd);
    throw std::invalid_argument(sheetPath + ": " + reason);
  };
  for (const Sheet::File& file : sheet.files) {
    RegularFile opened;
    if (file.unpacked >= 0) {
      struct stat st {};
      opened.fd = fstat(file.unpacked, &st) == 0 ? dup(file.unpacked) : -1;
      opened.size = static_cast<uint64_t>(st.st_size);
      if (opened.fd < 0) opened.why = HostReason(errno);
    } else if (file.hostPath.empty()) {
      opened.why = "not in the archive";
    } else {
      opened = OpenRegularFile(file.hostPath);
    }
    if (opened.fd < 0) fail(file.named + ": " + opened.why);
    fds.push_back(opened.fd);
    sizes.push_back(opened.size);
  }
  if (sheet.tracks.empty()) fail("no track");

  // The data tracks, each with its own descriptor of its file.
  std::vector<std::unique_ptr<SectorFileMedium>> extents;
  uint64_t sessionStart = 0;
  int dataSession = 0;
  uint64_t discEnd = 0;  // the sector after the track before, with its postgap
  for (size_t i = 0; i < sheet.tracks.size(); ++i) {
    const SheetTrack& t = sheet.tracks[i];
    const std::string which = "track " + std::to_string(i + 1);
    if (t.file >= fds.size()) fail(which + " has no file");
    // kToFileEnd, like any end past the file's, is the file's end.
    uint64_t end = t.endAt;
    if (end == SheetTrack::kToNext) {
      end = i + 1 < sheet.tracks.size() && sheet.tracks[i + 1].file == t.file
                ? sheet.tracks[i + 1].pregapAt
                : sizes[t.file];
    }
    end = std::min(end, sizes[t.file]);
    if (t.layout.stride == 0 || t.pregapAt > t.indexOneAt || t.indexOneAt > end)
      fail(which + " lies outside its file " + sheet.files[t.file].named);
    const std::optional<SectorLayout> held = t.data ? HeldLayout(fds[t.file], t) : t.layout;
    if (!held) {
      fail(which + " is said to be of raw sectors, which its file " + sheet.files[t.file].named +
           " does not hold there");
    }
    const SectorLayout layout = *held;
    const uint64_t heldPregap = (t.indexOneAt - t.pregapAt) / t.layout.stride;
    const uint64_t sectors = (end - t.indexOneAt) / layout.stride;
    if (t.silentPregap > kMostSectors || t.silentPostgap > kMostSectors || sectors > kMostSectors)
      fail(which + " is longer than a disc");
    uint64_t start = 0;
    if (i > 0 && t.session != sheet.tracks[i - 1].session) {
      // A pregap the sheet gives holds what the file holds of it.
      const uint64_t pregap = t.silentPregap + heldPregap;
      const uint64_t leadOut =
          sheet.tracks[i - 1].session == sheet.tracks[0].session ? kFirstLeadOut : kLaterLeadOut;
      start = discEnd + t.leadOut.value_or(leadOut) + t.leadIn.value_or(kLeadIn) +
              (t.sessionPregap ? std::max(*t.sessionPregap, pregap)
               : pregap == 0   ? kSessionPregap
                               : pregap);
    } else if (i > 0) {
      start = discEnd + t.silentPregap + heldPregap;
    }
    if (t.address) {
      if (i > 0 && *t.address < discEnd) fail(which + " lies over the track before it");
      start = *t.address;
    }
    // Each session's volume names its own place, which the arithmetic may miss (a converter
    // drops the sessions, a sheet counts a gap twice).
    if (t.data && t.session > dataSession) {
      const VolumePlace place = PlaceOfVolume(fds[t.file], layout, t.indexOneAt, sectors, start,
                                              i == 0 ? 0 : discEnd + heldPregap);
      if (!place.problem.empty()) {
        fail(which + " holds a volume that is not where the sheet puts it (sector " +
             std::to_string(start) + ")" + place.problem);
      }
      start = place.start.value_or(start);
    }
    discEnd = start + sectors + t.silentPostgap;
    if (discEnd > kMostSectors) fail(which + " ends past the end of a disc");
    if (!t.data) continue;
    const int fd = dup(fds[t.file]);
    if (fd < 0) fail(sheet.files[t.file].named + ": " + HostReason(errno));
    extents.push_back(std::make_unique<SectorFileMedium>(
        fd, layout, TrackPlace{t.indexOneAt, sectors, static_cast<uint32_t>(start)}));
    // The file system is the last session's: the one that its first data track opens.
    if (t.session > dataSession) {
      dataSession = t.session;
      sessionStart = start;
    }
  }
  if (extents.empty()) fail("no data track");
  for (int fd : fds) close(fd);
  auto medium =
      std::make_unique<SheetMedium>(std::move(extents), static_cast<uint32_t>(sessionStart));
  for (const Sheet::File& file : sheet.files) {
    if (file.unpacked < 0) medium->files_.push_back(file.hostPath);
  }
  return medium;
}

}  // namespace dos
