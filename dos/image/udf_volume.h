// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a UDF volume's own descriptors say before libudfread reads it: the anchor at sector 256
// names the volume descriptor sequences (main and reserve), whose logical volume descriptor
// lists the partition maps. libudfread reads partitions recorded whole (type 1 maps) and those
// with a metadata file; a disc written in packets has a virtual partition (a CD-R or DVD-R
// written a file at a time: its blocks are found through a virtual allocation table) or a
// sparable one (a CD-RW or DVD-RW: packets that went bad are moved to a spare area).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dos/media/sector_cache.h"

namespace dos {

// A sparable partition whose sparing tables moved no packet is a partition recorded whole: its
// logical volume descriptors with each sparable map rewritten as the type 1 map of the same
// partition, by their sectors, for the library to read in their place. None where there is
// no sparable map; nullopt where a packet was moved, which is not read.
std::optional<std::map<uint64_t, std::vector<uint8_t>>> SparableAsWhole(SectorCache& sectors);

// Why libudfread found no volume, in one line for the usage error: a virtual partition, where
// there is one.
std::string WhyNoVolume(SectorCache& sectors);
inline constexpr const char* kSparingMoved =
    "a UDF disc written in packets whose sparing table moved packets to its spare area (a "
    "CD-RW or DVD-RW that wore), which is not read";

}  // namespace dos
