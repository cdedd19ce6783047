// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/nero_medium.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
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

// A track of a disc-at-once chunk (DAOI, DAOX): the file offsets of its index 1 and of its end,
// its sector size and the mode its sectors are stored in.
struct DaoTrack {
  int number = 0;
  int session = 0;
  uint32_t sectorBytes = 0;
  uint16_t mode = 0;
  uint64_t pregap = 0, start = 0, end = 0;  // the offsets of index 0, index 1 and the end
};

// The modes a track is stored in; only audio holds no file system.
constexpr uint16_t kAudio = 0x0007;
constexpr uint16_t kAudioWithSubchannel = 0x0010;
// A DAO chunk: its size again (little-endian), the disc's UPC, the TOC type, its first and last
// track; then one entry per track: ISRC, sector size, mode, a word, and three offsets (index 0,
// index 1, end), 32 bits each in DAOI and 64 in DAOX.
constexpr size_t kDaoHeaderBytes = 22;
constexpr size_t kDaoFirstTrackAt = 20;
constexpr size_t kIsrcBytes = 12;
constexpr uint64_t kLargestTable = 64 * 1024;

std::vector<DaoTrack> DaoTracks(const std::vector<uint8_t>& chunk, bool wide, int session) {
  std::vector<DaoTrack> tracks;
  if (chunk.size() < kDaoHeaderBytes) return tracks;
  const int offsetBytes = wide ? 8 : 4;
  const size_t entryBytes = kIsrcBytes + 6 + 3 * size_t(offsetBytes);
  int number = chunk[kDaoFirstTrackAt];
  for (size_t at = kDaoHeaderBytes; at + entryBytes <= chunk.size(); at += entryBytes, ++number) {
    const uint8_t* entry = chunk.data() + at + kIsrcBytes;
    DaoTrack track;
    track.number = number;
    track.session = session;
    track.sectorBytes = static_cast<uint32_t>(BigEndian(entry, 2));
    track.mode = static_cast<uint16_t>(BigEndian(entry + 2, 2));
    track.pregap = BigEndian(entry + 6, offsetBytes);
    track.start = BigEndian(entry + 6 + offsetBytes, offsetBytes);
    track.end = BigEndian(entry + 6 + 2 * offsetBytes, offsetBytes);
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
  std::vector<DaoTrack> tracks;
  int sessions = 0;
  for (uint64_t at = footer.chunks; at < footer.at;) {
    uint8_t head[8];
    if (footer.at - at < sizeof head || ReadFileAt(fd, head, sizeof head, at) != sizeof head)
      throw damaged("its chunk list");
    const uint64_t bytes = BigEndian(head + 4, 4);
    if (bytes > footer.at - at - sizeof head) throw damaged("a chunk runs past the list");
    if (std::memcmp(head, "END!", 4) == 0) break;
    if (std::memcmp(head, "DAOI", 4) == 0 || std::memcmp(head, "DAOX", 4) == 0) {
      // 99 tracks fill a few kilobytes; a chunk that says more is no table of them.
      if (bytes > kLargestTable) throw damaged("a chunk too large for its tracks");
      std::vector<uint8_t> chunk(bytes);
      if (ReadFileAt(fd, chunk.data(), chunk.size(), at + sizeof head) != chunk.size())
        throw damaged("its chunk list");
      // Each session of a disc written at once has its own chunk.
      const std::vector<DaoTrack> session = DaoTracks(chunk, head[3] == 'X', ++sessions);
      tracks.insert(tracks.end(), session.begin(), session.end());
    }
    at += sizeof head + bytes;
  }
  // The tracks lie one after the other from the disc's start, as on a sheet: the sheet's medium
  // places each at its address, with the gaps between sessions, and reads the last session's
  // file system.
  Sheet sheet;
  sheet.files.push_back({name, "", fd});
  for (const DaoTrack& track : tracks) {
    const std::string which = "track " + std::to_string(track.number);
    SheetTrack t;
    t.session = track.session;
    t.pregapAt = track.pregap;
    t.indexOneAt = track.start;
    t.endAt = track.end;
    t.layout.stride = track.sectorBytes;
    t.data = track.mode != kAudio && track.mode != kAudioWithSubchannel;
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
        uint8_t mode = 0;
        ReadFileAt(fd, &mode, 1, track.start + 15);
        t.layout.dataAt = SectorFileMedium::RawDataAt(mode);
        if (t.layout.dataAt == 0) throw damaged(which + " has no data header");
        break;
      }
      default:
        throw damaged(which + " has sectors of " + std::to_string(track.sectorBytes) + " bytes");
    }
    sheet.tracks.push_back(t);
  }
  if (sheet.tracks.empty()) throw damaged("no disc-at-once track table");
  return OpenSheetMedium(name, sheet);
}

}  // namespace dos
