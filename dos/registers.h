// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The register file that crosses the interrupt 21h boundary, as a DOS program sees it.
#include <cstdint>

namespace dos {

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
  bool carry = false;

  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
  void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
};

}  // namespace dos
