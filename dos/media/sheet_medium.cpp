// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/sheet_medium.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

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

// Equal but for the case of ASCII letters, whatever the locale.
bool EqualCaseAside(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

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
  const size_t slash = sheetPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : sheetPath.substr(0, slash + 1);
  DIR* dir = last.empty() ? nullptr : opendir(folder.c_str());
  if (dir == nullptr) return exact;
  std::string found;
  int matches = 0;
  while (const dirent* entry = readdir(dir)) {
    if (EqualCaseAside(entry->d_name, last)) {
      found = entry->d_name;
      ++matches;
    }
  }
  closedir(dir);
  if (matches > 1) {
    throw std::invalid_argument(sheetPath + ": " + named +
                                ": several files beside the sheet match it but for case");
  }
  return matches == 1 ? PathBesideSheet(sheetPath, found) : exact;
}

}  // namespace

Sheet::File SheetFile(const SheetSource& sheet, const std::string& named) {
  if (sheet.beside == nullptr) return {named, HostFileBeside(sheet.path, named)};
  const auto found = sheet.beside->find(PathBesideSheet(sheet.entry, named));
  return {named, "", found == sheet.beside->end() ? -1 : found->second};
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
    const uint64_t heldPregap = (t.indexOneAt - t.pregapAt) / t.layout.stride;
    const uint64_t sectors = (end - t.indexOneAt) / t.layout.stride;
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
    discEnd = start + sectors + t.silentPostgap;
    if (discEnd > kMostSectors) fail(which + " ends past the end of a disc");
    if (!t.data) continue;
    const int fd = dup(fds[t.file]);
    if (fd < 0) fail(sheet.files[t.file].named + ": " + HostReason(errno));
    extents.push_back(std::make_unique<SectorFileMedium>(
        fd, t.layout, TrackPlace{t.indexOneAt, sectors, static_cast<uint32_t>(start)}));
    // The file system is the last session's: the one that its first data track opens.
    if (t.session > dataSession) {
      dataSession = t.session;
      sessionStart = start;
    }
  }
  if (extents.empty()) fail("no data track");
  for (int fd : fds) close(fd);
  return std::make_unique<SheetMedium>(std::move(extents), static_cast<uint32_t>(sessionStart));
}

}  // namespace dos
