// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machine a DOS program runs on: conventional memory, the program segment prefix, the
// drives, the handle table and the console, all behind one interrupt 21h entry.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dos/call_record.h"
#include "dos/conventional_memory.h"
#include "dos/machine_config.h"
#include "dos/registers.h"

namespace dos {

// What an executable's header tells the loader: the size of its load image (placed right after
// the program segment prefix) and the initial stack, relative to the load segment.
struct ProgramImage {
  uint16_t imageParagraphs = 0;
  uint16_t stackSegment = 0;  // relative to the load segment
  uint16_t stackPointer = 0;
};

// The registers a program finds at its entry point, as DOS sets them for an executable.
struct EntryState {
  uint16_t programPrefix = 0;  // DS = ES = the segment of the program segment prefix
  uint16_t loadSegment = 0;    // the first paragraph after the prefix
  uint16_t ss = 0;
  uint16_t sp = 0;
};

class MachineState;

class Machine {
 public:
  explicit Machine(MachineConfig config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The one entry of the system into DOS.
  void Interrupt21(Registers& regs);

  ConventionalMemory& Memory();

  // Loads the image, builds the prefix with the configured command tail, and calls entry.
  // Returns the host exit status of the run: the code of function 4Ch, 0 for the DOS 1 way
  // out, 130 for a break, 128 + N for the stop signal N (stop_signals.h). The run ends only
  // through DOS: entry returning is the DOS 1 way.
  int Run(const ProgramImage& image, const std::function<void(const EntryState&)>& entry);
  // The stop signal that ended the last run, 0 when none did.
  int EndingSignal() const;
  // What the last run's calls left on record, when the configuration asked for it.
  const CallRecord& Record() const;
  // The errno of a write of the trace file that could not be made whole; 0 when none.
  int TraceWriteError() const;
  // Whether the trace gave way to a file of the run that it would have emptied.
  bool TraceGaveWay() const;
  const std::string& TracePath() const;
  // The folder of the first file of the run that its file system could not lock, so that
  // another catconv run was not kept from it; "" when every one could be.
  std::string UnprotectedFolder() const;

  // A far jump: the machine executes the instruction it finds there. Only the DOS 1 exit
  // (INT 20h at offset 0 of a program segment prefix) is understood; anything else ends the
  // run as a crash would, with status 255.
  [[noreturn]] void FarJump(FarPtr target);

 private:
  std::unique_ptr<MachineState> state_;
};

}  // namespace dos
