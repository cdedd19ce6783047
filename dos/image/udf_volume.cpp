// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/image/udf_volume.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "dos/media/medium.h"

namespace dos {
namespace {

constexpr int kTerminatingTag = 8;
constexpr int kLogicalVolumeTag = 6;
constexpr uint32_t kMapsAt = 440;  // the partition maps, after the map table's length at 264
constexpr std::string_view kVirtual = "*UDF Virtual Partition";
constexpr std::string_view kSparable = "*UDF Sparable Partition";

uint16_t Le16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}
uint32_t Le32(const uint8_t* at) {
  return at[0] | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
void PutLe16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Calls `seen` with each descriptor of the main and the reserve sequences that the anchor
// names, and its sector, up to each one's terminating descriptor.
void ForEachVolumeDescriptor(SectorCache& sectors,
                             const std::function<void(uint64_t, const uint8_t*)>& seen) {
  const uint8_t* anchor = sectors.Sector(256);
  if (anchor == nullptr || Le16(anchor) != 2) return;
  for (const uint32_t extent : {16u, 24u}) {
    const uint32_t first = Le32(anchor + extent + 4);
    const uint32_t count = std::min<uint32_t>(Le32(anchor + extent) / Medium::kSectorBytes, 64);
    for (uint32_t d = 0; d < count; ++d) {
      const uint8_t* descriptor = sectors.Sector(uint64_t{first} + d);
      if (descriptor == nullptr || Le16(descriptor) == kTerminatingTag) break;
      seen(uint64_t{first} + d, descriptor);
    }
  }
}

// The end of the partition maps of a logical volume descriptor, within its sector.
uint32_t MapsEnd(const uint8_t* lvd) {
  return kMapsAt + std::min<uint32_t>(Le32(lvd + 264), Medium::kSectorBytes - kMapsAt);
}

// Calls `seen` with the offset of each partition map of the descriptor that lies within it.
void ForEachMap(const uint8_t* lvd, const std::function<void(uint32_t)>& seen) {
  const uint32_t end = MapsEnd(lvd);
  for (uint32_t at = kMapsAt; at + 2 <= end && lvd[at + 1] != 0 && at + lvd[at + 1] <= end;
       at += lvd[at + 1])
    seen(at);
}

// The kind a type 2 map names in its partition type identifier, 5 bytes in.
bool MapOfKind(const uint8_t* lvd, uint32_t at, std::string_view kind) {
  return lvd[at] == 2 && at + 5 + kind.size() <= MapsEnd(lvd) &&
         std::string_view(reinterpret_cast<const char*>(lvd) + at + 5, kind.size()) == kind;
}

// The descriptor CRC of the tag: CRC-ITU-T (x^16 + x^12 + x^5 + 1) of what follows the tag.
uint16_t Crc(const uint8_t* bytes, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    crc ^= static_cast<uint16_t>(bytes[i] << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Whether a sparing table moved a packet: an original location below FFFFFFF0h in one of its
// map entries, 8 bytes each from byte 56 (so that none crosses a sector); none when the table
// cannot be read. Its copies all say the same.
std::optional<bool> MovesAPacket(SectorCache& sectors, uint32_t table) {
  const uint8_t* t = sectors.Sector(table);
  if (t == nullptr) return std::nullopt;
  const uint32_t entries = Le16(t + 48);
  for (uint32_t e = 0; e < entries; ++e) {
    const uint64_t at = 56 + uint64_t{e} * 8;
    const uint8_t* sector = sectors.Sector(table + at / Medium::kSectorBytes);
    if (sector == nullptr) return std::nullopt;
    if (Le32(sector + at % Medium::kSectorBytes) < 0xFFFFFFF0u) return true;
  }
  return false;
}

}  // namespace

std::optional<std::map<uint64_t, std::vector<uint8_t>>> SparableAsWhole(SectorCache& sectors) {
  std::map<uint64_t, std::vector<uint8_t>> rewritten;
  bool moved = false;
  ForEachVolumeDescriptor(sectors, [&](uint64_t sector, const uint8_t* lvd) {
    if (Le16(lvd) != kLogicalVolumeTag) return;
    std::vector<uint8_t> maps;
    bool sparable = false;
    ForEachMap(lvd, [&](uint32_t at) {
      // A sparable map is 48 bytes and its tables' locations.
      if (!MapOfKind(lvd, at, kSparable) || lvd[at + 1] < 48) {
        maps.insert(maps.end(), lvd + at, lvd + at + lvd[at + 1]);
        return;
      }
      sparable = true;
      // Its sparing tables: their count at 42, their locations from 48. One at least must be
      // read to know that no packet moved.
      bool known = false;
      for (uint32_t t = 0; t < lvd[at + 42] && 48 + 4 * t + 4 <= lvd[at + 1]; ++t) {
        const std::optional<bool> moves = MovesAPacket(sectors, Le32(lvd + at + 48 + 4 * t));
        known = known || moves.has_value();
        moved = moved || moves.value_or(false);
      }
      moved = moved || !known;
      // Type 1: its length, volume sequence number and partition number.
      const uint8_t whole[6] = {1, 6, lvd[at + 36], lvd[at + 37], lvd[at + 38], lvd[at + 39]};
      maps.insert(maps.end(), whole, whole + sizeof whole);
    });
    if (!sparable) return;
    std::vector<uint8_t> copy(lvd, lvd + Medium::kSectorBytes);
    std::fill(copy.begin() + kMapsAt, copy.end(), 0);
    std::copy(maps.begin(), maps.end(), copy.begin() + kMapsAt);
    PutLe32(copy.data() + 264, static_cast<uint32_t>(maps.size()));
    const uint32_t length = kMapsAt + static_cast<uint32_t>(maps.size());
    PutLe16(copy.data() + 10, length - 16);
    PutLe16(copy.data() + 8, Crc(copy.data() + 16, length - 16));
    uint8_t checksum = 0;
    for (int i = 0; i < 16; ++i) checksum = static_cast<uint8_t>(checksum + (i == 4 ? 0 : copy[i]));
    copy[4] = checksum;
    rewritten.emplace(sector, std::move(copy));
  });
  if (moved) return std::nullopt;
  return rewritten;
}

std::string WhyNoVolume(SectorCache& sectors) {
  std::string why = "not a readable UDF disc (libudfread finds no volume in it)";
  ForEachVolumeDescriptor(sectors, [&](uint64_t, const uint8_t* lvd) {
    if (Le16(lvd) != kLogicalVolumeTag) return;
    ForEachMap(lvd, [&](uint32_t at) {
      if (MapOfKind(lvd, at, kVirtual)) {
        why =
            "a UDF disc written in packets with a virtual allocation table (a CD-R or DVD-R "
            "written a file at a time), which libudfread does not read";
      }
    });
  });
  return why;
}

}  // namespace dos
