#include "dos/media/nero_medium.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "dos/media/sector_file_medium.h"

namespace dos {
namespace {

// Every number in the footer and the chunks is big-endian.
uint64_t BigEndian(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

uint8_t FromBcd(uint8_t bcd) {
  return static_cast<uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F));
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
  uint64_t start = 0, end = 0;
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
    track.start = BigEndian(entry + 6 + offsetBytes, offsetBytes);
    track.end = BigEndian(entry + 6 + 2 * offsetBytes, offsetBytes);
    tracks.push_back(track);
  }
  return tracks;
}

// The cue sheet chunks (CUES, CUEX): 8 bytes a point, the track's control and address, its
// number and the index's in BCD, then the address: in CUEX a signed 32-bit sector address, in
// CUES minute, second and frame after two zero bytes. The addresses of the index 1 points by
// track number.
std::map<int, int64_t> TrackAddresses(const std::vector<uint8_t>& chunk, bool wide) {
  std::map<int, int64_t> addresses;
  for (size_t at = 0; at + 8 <= chunk.size(); at += 8) {
    const uint8_t* point = chunk.data() + at;
    if (FromBcd(point[2]) != 1) continue;
    const int64_t address =
        wide ? static_cast<int32_t>(BigEndian(point + 4, 4))
             : (int64_t{point[5]} * 60 + point[6]) * 75 + point[7] - 150;  // MSF counts the lead-in
    addresses.emplace(FromBcd(point[1]), address);
  }
  return addresses;
}

}  // namespace

bool IsNeroImage(int fd) {
  Footer footer;
  return ReadFooter(fd, footer);
}

std::unique_ptr<Medium> OpenNeroMedium(int fd, const std::string& name) {
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) close(fd);
    }
  } owned{fd};
  auto damaged = [&](const std::string& why) {
    return std::invalid_argument(name + ": a damaged Nero image (" + why + ")");
  };
  Footer footer;
  if (!ReadFooter(fd, footer)) throw damaged("its footer");
  std::vector<DaoTrack> tracks;
  std::map<int, int64_t> addresses;
  int sessions = 0;
  for (uint64_t at = footer.chunks; at < footer.at;) {
    uint8_t head[8];
    if (footer.at - at < sizeof head || ReadFileAt(fd, head, sizeof head, at) != sizeof head)
      throw damaged("its chunk list");
    const uint64_t bytes = BigEndian(head + 4, 4);
    if (bytes > footer.at - at - sizeof head) throw damaged("a chunk runs past the list");
    if (std::memcmp(head, "END!", 4) == 0) break;
    const bool dao = std::memcmp(head, "DAOI", 4) == 0 || std::memcmp(head, "DAOX", 4) == 0;
    const bool cue = std::memcmp(head, "CUES", 4) == 0 || std::memcmp(head, "CUEX", 4) == 0;
    std::vector<uint8_t> chunk;
    if (dao || cue) {
      // 99 tracks fill a few kilobytes; a chunk that says more is no table of them.
      if (bytes > kLargestTable) throw damaged("a chunk too large for its tracks");
      chunk.resize(bytes);
      if (ReadFileAt(fd, chunk.data(), chunk.size(), at + sizeof head) != chunk.size())
        throw damaged("its chunk list");
    }
    if (dao) {
      // Each session of a disc written at once has its own chunk.
      const std::vector<DaoTrack> session = DaoTracks(chunk, head[3] == 'X', ++sessions);
      tracks.insert(tracks.end(), session.begin(), session.end());
    } else if (cue) {
      addresses.merge(TrackAddresses(chunk, head[3] == 'X'));
    }
    at += sizeof head + bytes;
  }
  // The file system of the last session that has a data track, in its first one, as a drive
  // reads a disc written in several sessions.
  const DaoTrack* data = nullptr;
  for (const DaoTrack& track : tracks) {
    if (track.mode == kAudio || track.mode == kAudioWithSubchannel) continue;
    if (data == nullptr || track.session > data->session) data = &track;
  }
  if (data == nullptr) throw std::invalid_argument(name + ": no data track");
  const std::string which = "track " + std::to_string(data->number);
  SectorLayout layout;
  layout.stride = data->sectorBytes;
  switch (data->sectorBytes) {
    case Medium::kSectorBytes:
      break;
    case SectorFileMedium::kMode2SectorBytes:
      layout.dataAt = 8;  // after the subheader
      break;
    case SectorFileMedium::kRawSectorBytes:
    case SectorFileMedium::kRawSectorBytes + SectorFileMedium::kSubchannelBytes: {
      uint8_t mode = 0;
      ReadFileAt(fd, &mode, 1, data->start + 15);
      layout.dataAt = SectorFileMedium::RawDataAt(mode);
      if (layout.dataAt == 0) throw damaged(which + " has no data header");
      break;
    }
    default:
      throw damaged(which + " has sectors of " + std::to_string(data->sectorBytes) + " bytes");
  }
  if (data->end < data->start || data->end > footer.chunks)
    throw damaged(which + " lies outside it");
  TrackPlace place;
  place.start = data->start;
  place.sectors = (data->end - data->start) / data->sectorBytes;
  const auto address = addresses.find(data->number);
  if (address == addresses.end() || address->second < 0 || address->second > INT32_MAX)
    throw damaged(which + " has no address");
  place.firstSector = static_cast<uint32_t>(address->second);
  owned.fd = -1;
  return std::make_unique<SectorFileMedium>(fd, layout, place);
}

}  // namespace dos
