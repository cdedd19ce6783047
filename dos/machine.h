// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machine a DOS program runs on: conventional memory, the program segment prefix, the
// drives, the handle table and the console, all behind one interrupt 21h entry.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "dos/call_record.h"
#include "dos/conventional_memory.h"
#include "dos/drives/drive.h"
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
  // The same with drives that were made before, for the host paths they were made from: each
  // is handed over when the configuration names its path, and the others are made as usual.
  Machine(MachineConfig config, std::map<std::string, std::unique_ptr<Drive>> made);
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
  // The files that the last run's creates made or emptied.
  unsigned FilesCreated() const;
  // The errno of a write of the trace file that could not be made whole; 0 when none.
  int TraceWriteError() const;
  // Whether the trace gave way to a file of the run that it would have emptied.
  bool TraceGaveWay() const;
  const std::string& TracePath() const;
  // The folder of the first file of the run that its file system could not lock, so that
  // another catconv run was not kept from it; "" when every one could be.
  std::string UnprotectedFolder() const;

  // Successive 128-byte-like calls that nothing could tell apart but by their count: reads
  // (3Fh) of `count` bytes each that a host file's read-ahead holds whole, or writes (40h) of
  // `count` bytes each that its write-behind has room for, reserved already, with no trace, no
  // --fail rule's turn among them, no --free allowance crossed and no stop signal recorded. A
  // program that moves the bytes itself makes them as one (TakeReads, TakeWrites) instead of a
  // call each; `ax` is the AX of its calls, `handle` their BX.
  struct ReadRun {
    const uint8_t* bytes = nullptr;  // what the next reads return, one after another
    uint32_t calls = 0;
    uint32_t readable = 0;  // bytes from `bytes` on that the buffer holds: `calls` * count or more
    uint32_t behind = 0;    // bytes before `bytes` that the buffer still holds, the last read
  };
  ReadRun ReadsAhead(uint16_t ax, uint16_t handle, uint16_t count);
  // Makes the first `calls` of those reads: they are counted, the file moves on past them, and
  // the last one's bytes land at `to`, where each of them would have put its own.
  void TakeReads(uint16_t ax, uint16_t handle, uint16_t count, uint32_t calls, FarPtr to);
  struct WriteRun {
    uint8_t* room = nullptr;  // where the next writes' bytes go, one after another
    uint32_t calls = 0;
    uint32_t bytes = 0;  // of room, `calls` * count or more: what lies past the calls is scratch
  };
  WriteRun WritesBehind(uint16_t ax, uint16_t handle, uint16_t count);
  // Makes the first `calls` of those writes, their bytes put in the room by the program: one at
  // a time, so that a stop signal ends the run at the first call it came before, the file
  // holding exactly what the calls before it wrote.
  void TakeWrites(uint16_t ax, uint16_t handle, uint16_t count, uint32_t calls);

  // A far jump: the machine executes the instruction it finds there. Only the DOS 1 exit
  // (INT 20h at offset 0 of a program segment prefix) is understood; anything else ends the
  // run as a crash would, with status 255.
  [[noreturn]] void FarJump(FarPtr target);

 private:
  std::unique_ptr<MachineState> state_;
};

}  // namespace dos
