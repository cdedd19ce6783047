// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running a machine in a test with its standard handles captured.
//
//   dos::MachineConfig config;  config.drives['E'] = dir.Path();
//   support::RunOutput r = support::RunCaptured(config, [](dos::Machine& m) {
//     return tool::RunProgram(m);            // or m.Run(image, entry)
//   }, "Y");                                  // what handle 0 reads (a regular file)
//   EXPECT_EQ(r.status, 0); EXPECT_EQ(r.out, "..."); EXPECT_EQ(r.err, "");
//
// RunEntry runs Machine::Run with a small image and an entry lambda; DosCalls issues
// interrupt 21h calls from such an entry, with names and buffers in the load image.
#include <functional>
#include <string>
#include <utility>

#include "dos/machine.h"

namespace support {

struct RunOutput {
  int status = -1;
  std::string out;  // handle 1
  std::string err;  // handle 2
};

// hostStdin, hostStdout and hostStderr of `config` are replaced by temporary files.
RunOutput RunCaptured(dos::MachineConfig config, const std::function<int(dos::Machine&)>& body,
                      const std::string& input = "");

// The image of RunEntry: 4 KiB of load image for DosCalls, a stack after it.
inline constexpr dos::ProgramImage kTestImage{
    .imageParagraphs = 0x200, .stackSegment = 0x100, .stackPointer = 0x1000};

RunOutput RunEntry(dos::MachineConfig config,
                   const std::function<void(dos::Machine&, const dos::EntryState&)>& entry,
                   const std::string& input = "");

// Interrupt 21h calls from a test's entry. Names go to loadSegment:0000, data to
// loadSegment:0100 (up to 3.75 KiB).
class DosCalls {
 public:
  DosCalls(dos::Machine& m, const dos::EntryState& e) : m_(m), seg_(e.loadSegment) {}

  dos::Registers Call(dos::Registers r);
  dos::Registers Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);

  dos::Registers Open(const std::string& name, uint8_t access = 0x20);
  dos::Registers Create(const std::string& name);
  dos::Registers Close(uint16_t handle);
  // The registers and the bytes read.
  std::pair<dos::Registers, std::string> Read(uint16_t handle, uint16_t count);
  dos::Registers Write(uint16_t handle, const std::string& bytes);
  dos::Registers Seek(uint16_t handle, uint8_t origin, int32_t offset);
  // A whole file by 3Dh, 3Fh of 512 and 3Eh; "" when it cannot be opened.
  std::string Slurp(const std::string& name);

  dos::FarPtr Data() const { return {0x0100, seg_}; }

 private:
  dos::Machine& m_;
  uint16_t seg_;
};

}  // namespace support
