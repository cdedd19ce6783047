// SPDX-License-Identifier: GPL-3.0-or-later
// dos_calls: what the layer's 128-byte 3Fh and 40h cost, without the system above them.
//
//   dos_calls DIR [MIB]
//
// In the directory DIR (drive E), writes a file of MIB MiB (default 64) in 128-byte 40h calls,
// then reads it back in 128-byte 3Fh calls to the end, and prints the nanoseconds per call of
// each. Under callgrind, collect only inside the calls to count their instructions:
//   valgrind --tool=callgrind --toggle-collect='dos::Machine::Interrupt21*' dos_calls DIR
// divides by the number of calls printed (3Fh and 40h together; run with "write" or "read" as
// a third argument to time one kind of call only).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/machine.h"

namespace {

constexpr uint16_t kBytes = 128;
constexpr dos::ProgramImage kImage{.imageParagraphs = 0x100, .stackSegment = 0, .stackPointer = 0};

dos::Registers Call(dos::Machine& m, dos::Registers r) {
  m.Interrupt21(r);
  return r;
}

double NanosecondsSince(std::chrono::steady_clock::time_point start, uint64_t calls) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count();
  return calls ? static_cast<double>(ns) / static_cast<double>(calls) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dos_calls DIR [MIB [write|read]]\n");
    return 2;
  }
  const uint64_t calls =
      (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 64) * 1024 * 1024 / kBytes;
  const std::string only = argc > 3 ? argv[3] : "";
  dos::MachineConfig config;
  config.drives['E'] = argv[1];
  config.currentDirectory = argv[1];
  dos::Machine machine(config);
  int status = 0;
  machine.Run(kImage, [&](const dos::EntryState& e) {
    dos::ConventionalMemory& mem = machine.Memory();
    const uint16_t seg = e.loadSegment;
    std::memcpy(mem.At({0, seg}), "E:CALLS.DAT", 12);
    for (uint16_t i = 0; i < kBytes; ++i)
      mem.Write8({static_cast<uint16_t>(0x100 + i), seg}, 'a' + i % 26);

    if (only != "read") {
      const dos::Registers c = Call(machine, {.ax = 0x3C00, .dx = 0, .ds = seg});
      const auto start = std::chrono::steady_clock::now();
      for (uint64_t n = 0; n < calls; ++n) {
        const dos::Registers w =
            Call(machine, {.ax = 0x4000, .bx = c.ax, .cx = kBytes, .dx = 0x100, .ds = seg});
        if (w.carry || w.ax != kBytes) status = 1;
      }
      std::printf("40h: %llu calls, %.2f ns each\n", static_cast<unsigned long long>(calls),
                  NanosecondsSince(start, calls));
      Call(machine, {.ax = 0x3E00, .bx = c.ax});
    }
    if (only != "write") {
      const dos::Registers o = Call(machine, {.ax = 0x3D00, .dx = 0, .ds = seg});
      if (o.carry) status = 1;
      uint64_t reads = 0;
      const auto start = std::chrono::steady_clock::now();
      for (;; ++reads) {
        const dos::Registers r =
            Call(machine, {.ax = 0x3F00, .bx = o.ax, .cx = kBytes, .dx = 0x100, .ds = seg});
        if (r.carry) status = 1;
        if (r.carry || r.ax == 0) break;
      }
      std::printf("3Fh: %llu calls, %.2f ns each\n", static_cast<unsigned long long>(reads),
                  NanosecondsSince(start, reads));
      Call(machine, {.ax = 0x3E00, .bx = o.ax});
    }
    Call(machine, {.ax = 0x4C00});
  });
  return status;
}
