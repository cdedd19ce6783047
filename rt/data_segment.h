// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's data segment: what the system keeps at fixed offsets in conventional memory,
// and the stack area that follows it in the same segment.
#include <cstdint>

#include "dos/machine.h"

namespace rt::data {

inline constexpr uint16_t kStdInputBlock = 0x0000;    // 80-byte TextFile
inline constexpr uint16_t kStdOutputBlock = 0x0050;   // 80-byte TextFile
inline constexpr uint16_t kStdInputBuffer = 0x00A0;   // 128 bytes
inline constexpr uint16_t kStdOutputBuffer = 0x0120;  // 128 bytes
inline constexpr uint16_t kDos1Message = 0x01A0;      // "DOS 2.0 or later required$"
inline constexpr uint16_t kReportBuffer = 0x01C0;     // report and question bytes for handle 2
inline constexpr uint16_t kReportBufferSize = 0x0200;
inline constexpr uint16_t kKeyBuffer = 0x03C0;  // BS blank BS, CR LF
inline constexpr uint16_t kEmptyName = 0x03C8;  // one NUL: the name of an unbound file
// ReportIoError assembles its message in the upper part of the report buffer, so that RunError
// can copy it into the lower part (CR LF, at most 255 bytes, the 28-byte line) without overlap.
inline constexpr uint16_t kReportMessage = kReportBuffer + 0x0120;
inline constexpr uint16_t kReportMessageSize = kReportBufferSize - 0x0120;
inline constexpr uint16_t kDataBytes = 0x0400;
inline constexpr uint16_t kStackBytes = 16384;

// The executable's header: the image is the data segment and the stack after it; DOS starts
// the program with its stack in a segment of its own, which start-up moves into the data one.
inline constexpr dos::ProgramImage kImage{
    .imageParagraphs = (kDataBytes + kStackBytes) / 16,
    .stackSegment = kDataBytes / 16,
    .stackPointer = kStackBytes,
};

}  // namespace rt::data
