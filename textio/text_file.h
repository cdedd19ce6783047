// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The TextFile control block: 80 bytes in conventional memory, on the heap for files opened by
// name and in the data segment for the standard files. A block may start at any byte address,
// so every field is read and written byte-wise, its offset wrapping within the segment.
#include <cstdint>

#include "dos/conventional_memory.h"
#include "rt/program.h"

namespace textio {

inline constexpr uint16_t kBlockSize = 80;
inline constexpr uint16_t kTag = 0xD7B1;
inline constexpr uint16_t kNoHandle = 0xFFFF;
inline constexpr uint16_t kBufferSize = 128;

// State flags, lowest first.
enum : uint8_t {
  kAtEof = 0x01,
  kAtLineEnd = 0x02,
  kReadable = 0x04,
  kWritable = 0x08,
  kFetchPending = 0x10,
  kCtrlZSeen = 0x20,
  kWriteFailed = 0x40,
};

enum : uint8_t { kLineEndNone = 0, kLineEndCR = 0x0D, kLineEndLF = 0x0A };
// Ends a text file's data: no byte after it is read.
inline constexpr uint8_t kCtrlZ = 0x1A;

// The routine fields hold one of these numbers; the file layer dispatches on them.
enum class Routine : uint16_t {
  kNone = 0,
  kGetByte,
  kGetRecord,
  kPutByte,
  kPutRecord,
  kOpenByName,
  kCloseHandle,
  kForgetHandle,
  kFlushUnlessFailed,
};

// Field offsets, in the order of the block's definition.
namespace field {
inline constexpr uint16_t kTag = 0, kNext = 2, kFetchOp = 6, kPutOp = 10, kOpenOp = 14,
                          kCloseOp = 18, kIsText = 22, kState = 23, kIsDevice = 24,
                          kLineEndChar = 25, kLookAhead = 26, kRecordSize = 27, kHandle = 29,
                          kBuffer = 31, kBufferSize = 35, kCursor = 37, kRemaining = 39,
                          kNameLength = 41, kName = 43, kOwner = 47;
}

// A view of one block. Cheap to copy (two registers): the address, and where the block's segment
// starts in conventional memory, so that a field is one load from there.
class Block {
 public:
  Block(dos::ConventionalMemory& m, dos::FarPtr at) : at_(at), segment_(m.At({0, at.segment})) {}
  dos::FarPtr Address() const { return at_; }

  uint16_t Tag() const { return R16(field::kTag); }
  void SetTag(uint16_t v) { W16(field::kTag, v); }
  dos::FarPtr Next() const { return RFar(field::kNext); }
  void SetNext(dos::FarPtr v) { WFar(field::kNext, v); }
  Routine FetchOp() const { return static_cast<Routine>(R16(field::kFetchOp)); }
  void SetFetchOp(Routine r) { WRoutine(field::kFetchOp, r); }
  Routine PutOp() const { return static_cast<Routine>(R16(field::kPutOp)); }
  void SetPutOp(Routine r) { WRoutine(field::kPutOp, r); }
  Routine OpenOp() const { return static_cast<Routine>(R16(field::kOpenOp)); }
  void SetOpenOp(Routine r) { WRoutine(field::kOpenOp, r); }
  Routine CloseOp() const { return static_cast<Routine>(R16(field::kCloseOp)); }
  void SetCloseOp(Routine r) { WRoutine(field::kCloseOp, r); }
  bool IsText() const { return R8(field::kIsText) != 0; }
  void SetIsText(bool v) { W8(field::kIsText, v ? 1 : 0); }
  uint8_t State() const { return R8(field::kState); }
  void SetState(uint8_t v) { W8(field::kState, v); }
  bool Has(uint8_t flags) const { return (State() & flags) != 0; }
  void Set(uint8_t flags) { SetState(State() | flags); }
  void Clear(uint8_t flags) { SetState(State() & ~flags); }
  bool IsDevice() const { return R8(field::kIsDevice) != 0; }
  void SetIsDevice(bool v) { W8(field::kIsDevice, v ? 1 : 0); }
  uint8_t LineEndChar() const { return R8(field::kLineEndChar); }
  void SetLineEndChar(uint8_t v) { W8(field::kLineEndChar, v); }
  uint8_t LookAhead() const { return R8(field::kLookAhead); }
  void SetLookAhead(uint8_t v) { W8(field::kLookAhead, v); }
  const uint8_t& LookAheadRef() const { return *Byte(field::kLookAhead); }
  uint16_t RecordSize() const { return R16(field::kRecordSize); }
  void SetRecordSize(uint16_t v) { W16(field::kRecordSize, v); }
  uint16_t Handle() const { return R16(field::kHandle); }
  void SetHandle(uint16_t v) { W16(field::kHandle, v); }
  dos::FarPtr Buffer() const { return RFar(field::kBuffer); }
  void SetBuffer(dos::FarPtr v) { WFar(field::kBuffer, v); }
  uint16_t BufferSize() const { return R16(field::kBufferSize); }
  void SetBufferSize(uint16_t v) { W16(field::kBufferSize, v); }
  uint16_t Cursor() const { return R16(field::kCursor); }
  void SetCursor(uint16_t v) { W16(field::kCursor, v); }
  uint16_t Remaining() const { return R16(field::kRemaining); }
  void SetRemaining(uint16_t v) { W16(field::kRemaining, v); }
  uint16_t NameLength() const { return R16(field::kNameLength); }
  void SetNameLength(uint16_t v) { W16(field::kNameLength, v); }
  dos::FarPtr Name() const { return RFar(field::kName); }
  void SetName(dos::FarPtr v) { WFar(field::kName, v); }
  dos::FarPtr Owner() const { return RFar(field::kOwner); }
  void SetOwner(dos::FarPtr v) { WFar(field::kOwner, v); }

  bool IsOpen() const { return Has(kReadable | kWritable); }

 private:
  // A field's offset wraps within the segment, as the 8086 forms it; a word's second byte
  // follows its first in memory.
  uint8_t* Byte(uint16_t f) const { return segment_ + static_cast<uint16_t>(at_.offset + f); }
  uint8_t R8(uint16_t f) const { return *Byte(f); }
  void W8(uint16_t f, uint8_t v) { *Byte(f) = v; }
  uint16_t R16(uint16_t f) const {
    const uint8_t* b = Byte(f);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  void W16(uint16_t f, uint16_t v) {
    uint8_t* b = Byte(f);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
  }
  dos::FarPtr RFar(uint16_t f) const { return {R16(f), R16(static_cast<uint16_t>(f + 2))}; }
  void WFar(uint16_t f, dos::FarPtr v) {
    W16(f, v.offset);
    W16(static_cast<uint16_t>(f + 2), v.segment);
  }
  void WRoutine(uint16_t f, Routine r) { WFar(f, {static_cast<uint16_t>(r), 0}); }

  dos::FarPtr at_;
  uint8_t* segment_;
};

// A file variable: a far reference to a TextFile, stored in the declaring routine's frame
// (or in static storage for the standard files). `slot` is where that reference lives.
struct FileVar {
  dos::FarPtr slot;
};

}  // namespace textio
