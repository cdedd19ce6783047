// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A segment:offset address of the 8086 and the byte array it addresses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace dos {

struct FarPtr {
  uint16_t offset = 0;
  uint16_t segment = 0;

  constexpr uint32_t Linear() const { return uint32_t{segment} * 16u + offset; }
  constexpr bool IsNull() const { return offset == 0 && segment == 0; }
  constexpr FarPtr Plus(uint16_t bytes) const {
    return {static_cast<uint16_t>(offset + bytes), segment};
  }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

// Conventional memory. The array covers every address a segment:offset pair plus a 16-bit
// count can reach (FFFF:FFFF + FFFFh), so no far pointer the system forms can leave it, and
// 64 KiB past the end of any segment are still in it (scans may read ahead of their data);
// how much of it DOS may hand out is the arena's business, not this array's.
class ConventionalMemory {
 public:
  static constexpr uint32_t kReach = 0x10FFF0u + 0x10000u;

  // calloc hands out an array this large as fresh zero pages: memory the program never
  // touches reads as zero without ever becoming resident.
  explicit ConventionalMemory(uint32_t kib)
      : bytes_(static_cast<uint8_t*>(std::calloc(kReach, 1))), kib_(kib) {
    if (!bytes_) throw std::bad_alloc();
  }

  uint8_t* At(FarPtr p) { return bytes_.get() + p.Linear(); }
  const uint8_t* At(FarPtr p) const { return bytes_.get() + p.Linear(); }

  // Little-endian loads and stores at any byte address, as the 8086 does them.
  uint8_t Read8(FarPtr p) const { return *At(p); }
  uint16_t Read16(FarPtr p) const {
    const uint8_t* b = At(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  FarPtr ReadFar(FarPtr p) const { return {Read16(p), Read16(p.Plus(2))}; }
  void Write8(FarPtr p, uint8_t v) { *At(p) = v; }
  void Write16(FarPtr p, uint16_t v) {
    uint8_t* b = At(p);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
  }
  void WriteFar(FarPtr p, FarPtr v) {
    Write16(p, v.offset);
    Write16(p.Plus(2), v.segment);
  }

  uint16_t TopParagraph() const { return static_cast<uint16_t>(kib_ * 64u); }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
  uint32_t kib_;
};

}  // namespace dos
