// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/not_a_disc.h"

#include <unistd.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "dos/code_page.h"
#include "dos/media/media_kinds.h"
#include "dos/media/nero_medium.h"
#include "dos/media/regular_file.h"
#include "dos/media/sector_file_medium.h"

namespace dos {
namespace {

constexpr size_t kHeadBytes = 64 * 1024;

uint16_t Le16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// A FAT boot sector: a jump, a BIOS parameter block whose fields DOS's format writes, and
// 55h AAh at its end.
bool FatBootSector(const uint8_t* s) {
  const uint16_t bytesPerSector = Le16(s + 11);
  const uint8_t perCluster = s[13];
  return (s[0] == 0xEB || s[0] == 0xE9) && s[510] == 0x55 && s[511] == 0xAA &&
         (bytesPerSector == 512 || bytesPerSector == 1024 || bytesPerSector == 2048 ||
          bytesPerSector == 4096) &&
         perCluster != 0 && (perCluster & (perCluster - 1)) == 0 && Le16(s + 14) >= 1 &&
         (s[16] == 1 || s[16] == 2) && s[21] >= 0xF0;
}

// A hard disk's first sector: a partition table of four entries at 446, each inactive (00h)
// or active (80h), one of them used, and 55h AAh at its end.
bool PartitionTable(const uint8_t* s) {
  if (s[510] != 0x55 || s[511] != 0xAA) return false;
  bool used = false;
  for (int entry = 0; entry < 4; ++entry) {
    const uint8_t* e = s + 446 + 16 * entry;
    if (e[0] != 0x00 && e[0] != 0x80) return false;
    used = used || e[4] != 0;
  }
  return used;
}

// Text: UTF-8 (ASCII among it) of printable characters, tabs, line and page ends and the
// Ctrl-Z that ends a DOS text.
bool Text(std::string_view head) {
  for (size_t at = 0; at < head.size();) {
    const size_t from = at;
    const std::optional<char32_t> c = NextUtf8(head, &at);
    // A character cut by the end of what was read is no fault of the text.
    if (!c) return Utf8Length(static_cast<uint8_t>(head[from])) > head.size() - from;
    if (*c < 0x20 && *c != '\t' && *c != '\n' && *c != '\r' && *c != '\f' && *c != 0x1A)
      return false;
    if (*c == 0x7F) return false;
  }
  return true;
}

std::optional<std::string> WhatItHolds(int fd, uint64_t size) {
  if (size == 0) return "an empty file, not a CD image";
  if (LooksLikeADisc(fd)) return std::nullopt;
  std::vector<uint8_t> head(kHeadBytes);
  head.resize(ReadFileAt(fd, head.data(), head.size(), 0));
  if (head.size() >= 512 && FatBootSector(head.data())) {
    return head[21] == 0xF8 ? "a FAT hard disk partition image, not a CD image"
                            : "a FAT floppy disk image, not a CD image";
  }
  if (head.size() >= 512 && PartitionTable(head.data()))
    return "a hard disk image (a partition table), not a CD image";
  if (Text({reinterpret_cast<const char*>(head.data()), head.size()}))
    return "a text file, not a CD image";
  return std::nullopt;
}

// A CloneCD sheet is text that begins with its section [CloneCD]; an Alcohol sheet begins
// with MEDIA DESCRIPTOR.
std::optional<std::string> NotASheet(int fd, const MediumEnding& ending) {
  const bool clone = ending.ending == ".ccd";
  const std::string_view signature = clone ? "[CloneCD]" : "MEDIA DESCRIPTOR";
  char head[32] = {};
  const size_t got = ReadFileAt(fd, reinterpret_cast<uint8_t*>(head), sizeof head, 0);
  std::string_view start(head, got);
  if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
  if (start.starts_with(signature)) return std::nullopt;
  return clone ? "not a CloneCD sheet (it does not begin with [CloneCD])"
               : "not an Alcohol sheet (it does not begin with MEDIA DESCRIPTOR)";
}

}  // namespace

bool LooksLikeADisc(int fd) {
  // Whatever the sector file reads by its content: raw sectors, an ISO 9660 descriptor.
  if (SectorFileMedium::LayoutAt(fd, 0)) return true;
  // A descriptor where a damaged disc may still hold one: UDF's, raw sectors' without sync.
  const uint32_t layouts[][2] = {{2048, 0}, {2352, 16}, {2336, 8}, {2448, 16}};
  for (const auto& [stride, dataAt] : layouts) {
    char id[5];
    if (ReadFileAt(fd, reinterpret_cast<uint8_t*>(id), sizeof id, 16 * stride + dataAt + 1) !=
        sizeof id)
      continue;
    const std::string_view name(id, sizeof id);
    if (name == "CD001" || name == "BEA01" || name == "NSR02" || name == "NSR03") return true;
  }
  return IsNeroImage(fd);
}

std::optional<std::string> NotADisc(const std::string& hostPath) {
  const MediumEnding* ending = MediumEndingOf(hostPath);
  const MediumKind kind = ending != nullptr ? ending->kind : MediumKind::kSectors;
  if (kind != MediumKind::kSectors && kind != MediumKind::kNero &&
      kind != MediumKind::kCompanionSheet)
    return std::nullopt;
  const RegularFile file = OpenRegularFile(hostPath);
  if (file.fd < 0) return std::nullopt;
  std::optional<std::string> what = kind == MediumKind::kCompanionSheet
                                        ? NotASheet(file.fd, *ending)
                                        : WhatItHolds(file.fd, file.size);
  close(file.fd);
  return what;
}

}  // namespace dos
