// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/nero_medium.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "dos/media/sector_file_medium.h"
#include "dos/media/sheet_medium.h"

namespace dos {
namespace {

// Every number in the footer and the chunks is big-endian.
uint64_t BigEndian(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

uint64_t FileSize(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

struct Footer {
  uint64_t chunks = 0;  // where the chunk list starts
  uint64_t at = 0;      // where the footer starts: the list ends there
  bool wide = false;    // version 2: 64-bit offsets (NER5, DAOX, CUEX)
};

bool ReadFooter(int fd, Footer& footer) {
  const uint64_t size = FileSize(fd);
  uint8_t tail[12];
  if (size < sizeof tail || ReadFileAt(fd, tail, sizeof tail, size - sizeof tail) != sizeof tail)
    return false;
  if (std::memcmp(tail, "NER5", 4) == 0) {
    footer = {BigEndian(tail + 4, 8), size - 12, true};
  } else if (std::memcmp(tail + 4, "NERO", 4) == 0) {
    footer = {BigEndian(tail + 8, 4), size - 8, false};
  } else {
    return false;
  }
  return footer.chunks <= footer.at;
}

// A track as a chunk gives it: its number, the file offsets of its index 0, its index 1 and its
// end, its sector size and mode, and, written track at once, its address on the disc.
struct NeroTrack {
  int number = 0;
  int session = 0;
  uint32_t sectorBytes = 0;
  uint8_t mode = 0;
  uint64_t pregap = 0, start = 0, end = 0;
  std::optional<uint64_t> address;
};

// The modes a track is stored in, and the bytes of its sectors in the file; only audio holds no
// file system.
struct NeroMode {
  uint8_t mode;
  uint32_t sectorBytes;
  bool audio;
};
constexpr NeroMode kModes[] = {
    {0x00, 2048, false},  // mode 1
    {0x02, 2048, false},  // mode 2 form 1
    {0x03, 2336, false},  // mode 2, after the subheader
    {0x05, 2352, false},  // mode 1, raw
    {0x06, 2352, false},  // mode 2, raw
    {0x07, 2352, true},   // audio
    {0x0F, 2448, false},  // mode 1, raw, with the subchannel
    {0x10, 2448, true},   // audio with the subchannel
    {0x11, 2448, false},  // mode 2, raw, with the subchannel
};

const NeroMode* ModeOf(uint8_t mode) {
  for (const NeroMode& m : kModes)
    if (m.mode == mode) return &m;
  return nullptr;
}

// A DAO chunk: its size again (little-endian), the disc's UPC, the TOC type, its first and last
// track; then one entry per track: ISRC, sector size (16 bits), mode (a byte), three bytes, and
// three offsets (index 0, index 1, end), 32 bits each in DAOI and 64 in DAOX.
constexpr size_t kDaoHeaderBytes = 22;
constexpr size_t kDaoFirstTrackAt = 20;
constexpr size_t kIsrcBytes = 12;
constexpr size_t kDaoModeBytes = 6;
// A track-at-once chunk (ETNF, ETN2) is an entry per track: its offset and length in the file
// (32 bits each in ETNF, 64 in ETN2), its mode (32 bits), its address on the disc (32 bits), and
// 4 (8) bytes more.
constexpr uint64_t kLargestTable = 64 * 1024;
// A disc's chunks, its tracks in as many sessions and its CD-TEXT, fill a few kilobytes: a list
// that the footer says is longer is none, and is read at once rather than chunk by chunk.
constexpr uint64_t kLargestList = 1024 * 1024;

std::vector<NeroTrack> DaoTracks(const std::vector<uint8_t>& chunk, bool wide, int session) {
  std::vector<NeroTrack> tracks;
  if (chunk.size() < kDaoHeaderBytes) return tracks;
  const int offsetBytes = wide ? 8 : 4;
  const size_t entryBytes = kIsrcBytes + kDaoModeBytes + 3 * size_t(offsetBytes);
  int number = chunk[kDaoFirstTrackAt];
  for (size_t at = kDaoHeaderBytes; at + entryBytes <= chunk.size(); at += entryBytes, ++number) {
    const uint8_t* entry = chunk.data() + at + kIsrcBytes;
    NeroTrack track;
    track.number = number;
    track.session = session;
    track.sectorBytes = static_cast<uint32_t>(BigEndian(entry, 2));
    track.mode = entry[2];
    track.pregap = BigEndian(entry + kDaoModeBytes, offsetBytes);
    track.start = BigEndian(entry + kDaoModeBytes + offsetBytes, offsetBytes);
    track.end = BigEndian(entry + kDaoModeBytes + 2 * offsetBytes, offsetBytes);
    tracks.push_back(track);
  }
  return tracks;
}

std::vector<NeroTrack> TaoTracks(const std::vector<uint8_t>& chunk, bool wide) {
  std::vector<NeroTrack> tracks;
  const int offsetBytes = wide ? 8 : 4;
  const size_t entryBytes = 3 * size_t(offsetBytes) + 8;
  for (size_t at = 0; at + entryBytes <= chunk.size(); at += entryBytes) {
    const uint8_t* entry = chunk.data() + at;
    NeroTrack track;
    track.number = static_cast<int>(tracks.size()) + 1;
    track.session = 1;
    track.pregap = track.start = BigEndian(entry, offsetBytes);
    track.end = track.start + BigEndian(entry + offsetBytes, offsetBytes);
    const uint64_t mode = BigEndian(entry + 2 * offsetBytes, 4);
    track.mode = mode > 0xFF ? 0xFF : static_cast<uint8_t>(mode);
    const NeroMode* known = ModeOf(track.mode);
    track.sectorBytes = known == nullptr ? 0 : known->sectorBytes;
    track.address = BigEndian(entry + 2 * offsetBytes + 4, 4);
    tracks.push_back(track);
  }
  return tracks;
}

}  // namespace

bool IsNeroImage(int fd) {
  Footer footer;
  return ReadFooter(fd, footer);
}

std::unique_ptr<Medium> OpenNeroMedium(int fd, const std::string& name) {
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } owned{fd};
  auto damaged = [&](const std::string& why) {
    return std::invalid_argument(name + ": a damaged Nero image (" + why + ")");
  };
  Footer footer;
  if (!ReadFooter(fd, footer)) throw damaged("its footer");
  std::vector<NeroTrack> tracks;
  std::vector<uint64_t> sessionTracks;  // from the SINF chunks, a session each
  int sessions = 0;
  bool trackAtOnce = false;
  if (footer.at - footer.chunks > kLargestList) throw damaged("its chunk list");
  std::vector<uint8_t> list(footer.at - footer.chunks);
  if (ReadFileAt(fd, list.data(), list.size(), footer.chunks) != list.size())
    throw damaged("its chunk list");
  constexpr size_t kHeadBytes = 8;
  for (size_t at = 0; at < list.size();) {
    if (list.size() - at < kHeadBytes) throw damaged("its chunk list");
    const uint8_t* head = list.data() + at;
    const uint64_t bytes = BigEndian(head + 4, 4);
    if (bytes > list.size() - at - kHeadBytes) throw damaged("a chunk runs past the list");
    if (std::memcmp(head, "END!", 4) == 0) break;
    const bool dao = std::memcmp(head, "DAOI", 4) == 0 || std::memcmp(head, "DAOX", 4) == 0;
    const bool tao = std::memcmp(head, "ETNF", 4) == 0 || std::memcmp(head, "ETN2", 4) == 0;
    const bool sinf = std::memcmp(head, "SINF", 4) == 0;
    if (dao || tao || sinf) {
      // 99 tracks fill a few kilobytes; a chunk that says more is no table of them.
      if (bytes > kLargestTable) throw damaged("a chunk too large for its tracks");
      const std::vector<uint8_t> chunk(head + kHeadBytes, head + kHeadBytes + bytes);
      // Each session of a disc written at once has its own chunk; one written track at once
      // has one chunk of every track, and a SINF chunk a session says how many are its.
      std::vector<NeroTrack> more;
      if (dao) more = DaoTracks(chunk, head[3] == 'X', ++sessions);
      if (tao) more = TaoTracks(chunk, head[3] == '2');
      if (sinf && chunk.size() >= 4) sessionTracks.push_back(BigEndian(chunk.data(), 4));
      trackAtOnce = trackAtOnce || tao;
      tracks.insert(tracks.end(), more.begin(), more.end());
    }
    at += kHeadBytes + bytes;
  }
  if (trackAtOnce) {
    size_t next = 0;
    for (size_t s = 0; s < sessionTracks.size(); ++s)
      for (uint64_t n = 0; n < sessionTracks[s] && next < tracks.size(); ++n)
        tracks[next++].session = static_cast<int>(s) + 1;
  }
  // The tracks lie one after the other from the disc's start, as on a sheet: the sheet's medium
  // places each at its address, with the gaps between sessions, and reads the last session's
  // file system.
  Sheet sheet;
  sheet.files.push_back({name, "", fd});
  for (const NeroTrack& track : tracks) {
    const std::string which = "track " + std::to_string(track.number);
    const NeroMode* mode = ModeOf(track.mode);
    if (trackAtOnce && mode == nullptr)
      throw damaged(which + " has mode " + std::to_string(track.mode) + ", which Nero has not");
    SheetTrack t;
    t.session = track.session;
    t.pregapAt = track.pregap;
    t.indexOneAt = track.start;
    t.endAt = track.end;
    t.address = track.address;
    t.layout.stride = track.sectorBytes;
    t.data = mode == nullptr || !mode->audio;
    if (track.end > footer.chunks) throw damaged(which + " lies outside it");
    switch (t.data ? track.sectorBytes : 0) {
      case 0:
      case Medium::kSectorBytes:
        break;
      case SectorFileMedium::kMode2SectorBytes:
        t.layout.dataAt = 8;  // after the subheader
        break;
      case SectorFileMedium::kRawSectorBytes:
      case SectorFileMedium::kRawSectorBytes + SectorFileMedium::kSubchannelBytes: {
        uint8_t header = 0;
        ReadFileAt(fd, &header, 1, track.start + 15);
        t.layout.dataAt = SectorFileMedium::RawDataAt(header);
        if (t.layout.dataAt == 0) throw damaged(which + " has no data header");
        break;
      }
      default:
        throw damaged(which + " has sectors of " + std::to_string(track.sectorBytes) + " bytes");
    }
    sheet.tracks.push_back(t);
  }
  if (sheet.tracks.empty()) throw damaged("no track table");
  return OpenSheetMedium(name, sheet);
}

}  // namespace dos
