// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/image/record_guard.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace dos {
namespace {

// A directory record: its length, the extended attribute length, its extent and size (each
// both-endian, the little-endian half first), the date, its flags, then the length of its
// identifier, the identifier, a pad byte when that length is even, and the System Use area.
constexpr uint32_t kRecordHead = 33;
constexpr uint32_t kExtentAt = 2;
constexpr uint32_t kSizeAt = 10;
constexpr uint32_t kFlagsAt = 25;
constexpr uint8_t kDirectoryFlag = 0x02;
// Set on each record of a file's extents but its last, whose record follows.
constexpr uint8_t kNotFinalFlag = 0x80;
constexpr uint32_t kIdentifierLengthAt = 32;
// The volume descriptors start 16 sectors into the session; a descriptor's type is its first
// byte (1 primary, 2 supplementary, 255 the set's end) and its root's record lies at 156.
constexpr uint32_t kFirstDescriptor = 16;
constexpr uint32_t kMostDescriptors = 64;
constexpr uint32_t kRootRecordAt = 156;

uint32_t Little32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// True when each record of the sector lies wholly inside it, identifier and System Use area
// inside the record. A record does not cross a sector boundary: a zero length byte says that
// the rest of the sector is padding.
bool RecordsFitSector(const uint8_t* sector) {
  uint32_t at = 0;
  while (at < Medium::kSectorBytes) {
    const uint32_t length = sector[at];
    if (length == 0) return true;
    if (length < kRecordHead || at + length > Medium::kSectorBytes) return false;
    const uint32_t identifier = sector[at + kIdentifierLengthAt];
    const uint32_t systemUse = kRecordHead + identifier + (identifier % 2 == 0 ? 1 : 0);
    if (systemUse > length) return false;
    at += length;
  }
  return true;
}

}  // namespace

RecordGuard::RecordGuard(SectorCache& sectors, uint32_t sessionStart) {
  for (uint32_t d = 0; d < kMostDescriptors; ++d) {
    const uint8_t* descriptor = sectors.Sector(uint64_t{sessionStart} + kFirstDescriptor + d);
    if (descriptor == nullptr || descriptor[0] == 255) break;
    if (descriptor[0] != 1 && descriptor[0] != 2) continue;
    const uint8_t* root = descriptor + kRootRecordAt;
    const uint32_t extent = Little32(root + kExtentAt);
    // The library reads a root by the size of the "." record in its first sector, which need
    // not be the descriptor's (a root recorded as empty is still read): the larger one is walked.
    uint32_t bytes = std::max<uint32_t>(Little32(root + kSizeAt), Medium::kSectorBytes);
    if (const uint8_t* first = sectors.Sector(extent); first != nullptr && first[0] != 0) {
      bytes = std::max(bytes, Little32(first + kSizeAt));
    }
    Walk(sectors, extent, bytes);
  }
}

// Each directory's sectors in turn, as the library reads them; then the directories its
// records name.
void RecordGuard::Walk(SectorCache& sectors, uint32_t extent, uint32_t bytes) {
  std::vector<std::pair<uint32_t, uint32_t>> pending = {{extent, bytes}};
  while (!pending.empty()) {
    const auto [first, size] = pending.back();
    pending.pop_back();
    if (!walked_.insert(first).second) continue;
    const uint64_t count = (uint64_t{size} + Medium::kSectorBytes - 1) / Medium::kSectorBytes;
    uint8_t lastFlags = 0;
    uint64_t s = 0;
    for (; s < count; ++s) {
      const uint8_t* sector = sectors.Sector(first + s);
      if (sector == nullptr) break;  // the library finds the medium failing there itself
      if (!RecordsFitSector(sector)) {
        spoiled_.insert(first);
        break;
      }
      // The first two records of a directory are "." and "..".
      int record = s == 0 ? 0 : 2;
      for (uint32_t at = 0; at < Medium::kSectorBytes && sector[at] != 0; at += sector[at]) {
        lastFlags = sector[at + kFlagsAt];
        if (record++ < 2 || (lastFlags & kDirectoryFlag) == 0) continue;
        pending.emplace_back(Little32(sector + at + kExtentAt), Little32(sector + at + kSizeAt));
      }
    }
    // A file's extent whose next is promised but never comes: the library keeps the file it
    // began for it and loses it when the directory ends.
    if (s == count && (lastFlags & kNotFinalFlag) != 0) spoiled_.insert(first);
  }
}

}  // namespace dos
