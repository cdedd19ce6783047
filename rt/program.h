// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program-wide variables of one run of the system. Everything a run changes lives here
// (or in conventional memory), so that many whole runs can follow each other in one process.
#include <cstdint>

#include "dos/conventional_memory.h"
#include "dos/machine.h"
#include "rt/call_site.h"

namespace rt {

enum class StatementKind : uint8_t { kRead, kWrite, kReadLine, kWriteLine };

// Read and write statements open at once; one more is the I/O error "too deep".
inline constexpr uint8_t kMaxStatements = 4;

struct Statement {
  StatementKind kind = StatementKind::kRead;
  dos::FarPtr file;  // the statement's TextFile block
};

struct Program;

// The file layer's part in the start and the end of a run, which the run-time calls without
// knowing the layer (textio::kFileLayer): InitSystem has the standard files set up, and
// Terminate has every open file closed.
struct FileLayer {
  void (*setUpStandardFiles)(Program& p);
  void (*closeAllFiles)(Program& p);
};

// The fields that stand for the system's program-wide values keep the names the system gives
// them (ProgramPrefix, ExitCode, FileList, StatementStack, ...); the run-time's own bookkeeping
// beside them is named in lower camel case (dataSegment, statementCount, ...).
struct Program {
  Program(dos::Machine& m, const FileLayer& layer) : machine(m), memory(m.Memory()), files(layer) {}

  dos::Machine& machine;
  dos::ConventionalMemory& memory;
  const FileLayer files;

  // The latest call of the program's own routines into the run-time: program.At() records it.
  Program& At(CallSite site = {}) {
    CallerLocation = site.location;
    return *this;
  }
  // A statement run from the call site at `location`, for code that stands in for the
  // program's own calls: the report location is the one that call would record.
  Program& From(uint32_t location) {
    CallerLocation = location;
    return *this;
  }

  // Start-up and termination.
  uint16_t ProgramPrefix = 0;
  uint16_t dataSegment = 0;
  uint16_t stackSegment = 0;  // the modelled SS:SP of the running program
  uint16_t stackPointer = 0;
  uint16_t StackLimit = 0;
  uint16_t ProgramEnd = 0;
  bool stackMoveFailed = false;
  uint8_t DosMajor = 0;
  uint8_t DosMinor = 0;

  // Error reports.
  uint8_t ExitCode = 0;
  bool NoContinueQuestion = false;
  uint16_t LastDosFunction = 0;
  uint16_t LastDosError = 0;
  uint32_t CallerLocation = 0;

  // The heap: the first heap segment of the chain, 0 while no memory came from DOS.
  uint16_t heapAnchor = 0;

  // The file layer.
  dos::FarPtr FileList;  // newest block first
  // Counts every change of FileList's membership, so that the file layer can remember which
  // block a variable's reference was last found to name while the list stays as it was.
  uint32_t fileListChanges = 1;
  uint32_t knownAt = 0;  // the value of fileListChanges when the pair below was found
  dos::FarPtr knownSlot, knownBlock;
  dos::FarPtr StdInput;  // the static blocks
  dos::FarPtr StdOutput;

  // Read and write statements, innermost last. A statement opens on the top of the stack and
  // closes at its end; its record stays in the slot above the top until another opens there.
  Statement StatementStack[kMaxStatements];
  uint8_t statementCount = 0;

  bool StatementRoom() const { return statementCount < kMaxStatements; }
  void OpenStatement(StatementKind kind, dos::FarPtr file) {
    StatementStack[statementCount++] = {kind, file};
  }
  void CloseStatement() { --statementCount; }
  // The stack as a statement of `kind` on `file` leaves it at its end.
  void LeaveClosedStatement(StatementKind kind, dos::FarPtr file) {
    StatementStack[statementCount] = {kind, file};
  }

  dos::FarPtr Data(uint16_t offset) const { return {offset, dataSegment}; }
};

}  // namespace rt
