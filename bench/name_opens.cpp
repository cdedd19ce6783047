// SPDX-License-Identifier: GPL-3.0-or-later
// name_opens: what an open and a create of a name on a directory drive cost in the layer.
//
//   name_opens DIR [ROUNDS [without-openat2]]
//
// In the directory DIR (drive E), makes SUB with 1000 files, then opens each of them by a
// name of two parts ("E:SUB\F0001.DAT") and closes it, and creates as many names beside
// them and closes each, ROUNDS times over (default 20), and prints the nanoseconds per open
// and per create. With "without-openat2" the drive opens names as on a kernel without
// openat2.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "dos/host/drive_root.h"
#include "dos/machine.h"

namespace {

constexpr int kFiles = 1000;
constexpr dos::ProgramImage kImage{.imageParagraphs = 0x100, .stackSegment = 0, .stackPointer = 0};

dos::Registers Call(dos::Machine& m, dos::Registers r) {
  m.Interrupt21(r);
  return r;
}

std::string Name(const char* stem, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%04d.DAT", stem, i);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: name_opens DIR [ROUNDS [without-openat2]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
  dos::DriveRoot::RefuseOpenat2(argc > 3 && std::strcmp(argv[3], "without-openat2") == 0);
  mkdir((dir + "/SUB").c_str(), 0755);
  for (int i = 0; i < kFiles; ++i) std::ofstream(dir + "/SUB/" + Name("F", i)) << "data";
  dos::MachineConfig config;
  config.drives['E'] = dir;
  config.currentDirectory = dir;
  dos::Machine machine(config);
  int status = 0;
  machine.Run(kImage, [&](const dos::EntryState& e) {
    dos::ConventionalMemory& mem = machine.Memory();
    const uint16_t seg = e.loadSegment;
    const auto time = [&](const char* stem, uint16_t function) {
      const auto start = std::chrono::steady_clock::now();
      for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < kFiles; ++i) {
          const std::string name = "E:SUB\\" + Name(stem, i);
          std::memcpy(mem.At({0, seg}), name.c_str(), name.size() + 1);
          const dos::Registers o = Call(machine, {.ax = function, .dx = 0, .ds = seg});
          if (o.carry) status = 1;
          if (!o.carry) Call(machine, {.ax = 0x3E00, .bx = o.ax});
        }
      }
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
      std::printf("%02Xh: %d calls, %.0f ns each\n", function >> 8, rounds * kFiles,
                  static_cast<double>(ns) / (rounds * kFiles));
    };
    time("F", 0x3D00);
    time("N", 0x3C00);
    Call(machine, {.ax = 0x4C00});
  });
  return status;
}
