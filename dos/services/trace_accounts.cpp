// SPDX-License-Identifier: GPL-3.0-or-later
// The trace's account of each function: its inputs, then " -> " and its result. Numbers are
// decimal, segments, bytes and words hexadecimal with an "h".
#include <cstdio>
#include <cstring>
#include <string>

#include "dos/services/machine_state.h"

namespace dos {
namespace {

std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*Xh", digits, value);
  return buf;
}

// Text from memory in double quotes; bytes that are not printable ASCII as \xHH.
std::string Quoted(const uint8_t* bytes, size_t count) {
  std::string out = "\"";
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (b >= 0x20 && b < 0x7F && b != '"') {
      out.push_back(static_cast<char>(b));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    }
  }
  return out + "\"";
}

std::string NameAt(const Call& c) {
  const uint8_t* p = c.state.memory.At({c.in.dx, c.in.ds});
  const void* end = std::memchr(p, 0, 128);
  return Quoted(p, end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : 128);
}

std::string Failure(const Call& c) {
  std::string out = "error " + std::to_string(c.out.ax);
  if (c.out.ax == 8 && (c.in.ah() == 0x48 || c.in.ah() == 0x4A)) {
    out += ", largest " + std::to_string(c.out.bx) + " paragraphs";
  }
  if (c.injected) out += " (--fail)";
  return out;
}

// `inputs -> result`, or `inputs -> error N` when the call failed.
std::string Line(const Call& c, const std::string& inputs, const std::string& result) {
  return inputs + " -> " + (c.out.carry ? Failure(c) : result);
}

std::string HandleOf(const Call& c) {
  return "handle " + std::to_string(c.in.bx);
}

}  // namespace

std::string AccountUnknown(const Call& c) {
  return Line(c, "function " + Hex(c.in.ah(), 2), "");
}

std::string AccountKeyWithEcho(const Call& c) {
  if (c.ended) return "key -> break";
  const uint8_t key = c.out.al();
  std::string result = Hex(key, 2);
  if (key >= 0x20 && key < 0x7F) result += std::string(" '") + static_cast<char>(key) + "'";
  return "key -> " + result;
}

std::string AccountWriteString(const Call& c) {
  const uint8_t* p = c.state.memory.At({c.in.dx, c.in.ds});
  const void* end = std::memchr(p, '$', 0xFFFF);
  return "string " + Quoted(p, end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : 0);
}

std::string AccountVersion(const Call& c) {
  return "version -> " + std::to_string(c.out.al()) + "." + std::to_string(c.out.ah());
}

std::string AccountCreate(const Call& c) {
  return Line(c, "create " + NameAt(c), "handle " + std::to_string(c.out.ax));
}

std::string AccountOpen(const Call& c) {
  return Line(c, "open " + NameAt(c) + " access " + Hex(c.in.al(), 2),
              "handle " + std::to_string(c.out.ax));
}

std::string AccountClose(const Call& c) {
  return Line(c, "close " + HandleOf(c), "ok");
}

std::string AccountRead(const Call& c) {
  return Line(c, HandleOf(c) + ", " + std::to_string(c.in.cx) + " bytes", std::to_string(c.out.ax));
}

std::string AccountWrite(const Call& c) {
  return AccountRead(c);
}

std::string AccountSeek(const Call& c) {
  static const char* const kFrom[] = {"start", "current position", "end"};
  const auto offset = static_cast<int32_t>((uint32_t{c.in.cx} << 16) | c.in.dx);
  const std::string from = c.in.al() <= 2 ? kFrom[c.in.al()] : "method " + Hex(c.in.al(), 2);
  const uint32_t pos = (uint32_t{c.out.dx} << 16) | c.out.ax;
  return Line(c, "seek " + HandleOf(c) + ", " + std::to_string(offset) + " from " + from,
              std::to_string(pos));
}

std::string AccountDeviceControl(const Call& c) {
  return Line(c, "device information " + HandleOf(c),
              Hex(c.out.dx, 4) + ((c.out.dx & 0x80) ? " (device)" : " (file)"));
}

std::string AccountAllocate(const Call& c) {
  return Line(c, "allocate " + std::to_string(c.in.bx) + " paragraphs",
              "segment " + Hex(c.out.ax, 4));
}

std::string AccountResize(const Call& c) {
  return Line(c,
              "resize block " + Hex(c.in.es, 4) + " to " + std::to_string(c.in.bx) + " paragraphs",
              "ok");
}

std::string AccountExit(const Call& c) {
  return "exit code " + std::to_string(c.in.al());
}

}  // namespace dos
