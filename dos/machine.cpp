// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/machine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "dos/drive_factory.h"
#include "dos/host/held_space.h"
#include "dos/host/host_file.h"
#include "dos/host/run_locks.h"
#include "dos/host/writer_thread.h"
#include "dos/run_ended.h"
#include "dos/services/machine_state.h"
#include "dos/stop_signals.h"

namespace dos {
namespace {

using Handler = ErrorOr<uint16_t> (*)(MachineState&, Registers&);
using Account = std::string (*)(const Call&);

struct Entry {
  Handler handler = nullptr;
  Account account = &AccountUnknown;
};

ErrorOr<uint16_t> DoUnknown(MachineState&, Registers&) {
  return DosError::kInvalidFunction;
}

constexpr std::array<Entry, 256> MakeTable() {
  std::array<Entry, 256> table;
  for (Entry& e : table) e.handler = &DoUnknown;
#define DOS_FUNCTION(number, name, fails) table[number] = {&Do##name, &Account##name};
#include "dos/services/functions.def"
#undef DOS_FUNCTION
  return table;
}

constexpr std::array<Entry, 256> kTable = MakeTable();

// The system's 128-byte 3Fh and 40h, when the host file's buffer holds the bytes or the room
// for them: a copy of known size, with no handler, no DOS error to map and no system call.
// False when the call needs its handler: any other count (a write of 0 bytes cuts the file),
// and every write that the handle table leaves out of the inline path (through a handle not
// open for writing, or counted against --free).
inline bool ServedFromBuffer(MachineState& s, Registers& regs) {
  constexpr uint16_t kBytes = 128;
  if (regs.cx != kBytes || regs.bx >= HandleTable::kHandles) return false;
  const Handle& h = s.handles->Slot(regs.bx);
  uint8_t* at = s.memory.At({regs.dx, regs.ds});
  if (regs.ah() == 0x3F) {
    HostFile* f = h.inlineReads;
    if (f == nullptr || !f->HoldsRead(kBytes)) return false;
    std::memcpy(at, f->TakeRead(kBytes), kBytes);
  } else if (regs.ah() == 0x40) {
    HostFile* f = h.inlineWrites;
    if (f == nullptr || !f->HasRoom(kBytes)) return false;
    std::memcpy(f->TakeRoom(kBytes), at, kBytes);
  } else {
    return false;
  }
  regs.ax = kBytes;
  regs.carry = false;
  return true;
}

void SetResult(Registers& regs, const ErrorOr<uint16_t>& result) {
  if (result.IsError()) {
    regs.ax = static_cast<uint16_t>(result.Error());
    regs.carry = true;
  } else {
    regs.ax = result.Value();
    regs.carry = false;
  }
}

// A call through its handler, with nothing to count or account for.
[[gnu::noinline]] void Dispatch(MachineState& s, Registers& regs) {
  SetResult(regs, kTable[regs.ah()].handler(s, regs));
}

// The first bytes of what a run read or wrote, as many as the record keeps.
void Keep(std::string& text, const uint8_t* bytes, size_t count) {
  text.append(
      reinterpret_cast<const char*>(bytes),
      std::min(count, CallRecord::kKeptBytes - std::min(text.size(), CallRecord::kKeptBytes)));
}

// The bytes that reads of `handle` returned, one read or a run of them: those of the file read
// last.
void RecordRead(CallRecord& record, uint16_t handle, const uint8_t* bytes, size_t count) {
  if (handle >= record.handleNames.size() || record.handleNames[handle].empty()) return;
  if (handle != record.readHandle || record.readName != record.handleNames[handle]) {
    record.readHandle = handle;
    record.readName = record.handleNames[handle];
    record.readBytes.clear();
    record.standardErrorBeforeRead = record.standardError.size();
  }
  Keep(record.readBytes, bytes, count);
}

// The record that a command may explain a run from: the opens and creates that failed (the
// first few, which are the ones its reports are about), the program's words on handle 2, the
// bytes of the file it read last, and where the console's cursor was left.
void RecordCall(MachineState& s, const Registers& in, const Registers& out) {
  constexpr size_t kKept = 32;
  CallRecord& record = s.record;
  const uint8_t function = in.ah();
  switch (function) {
    case 0x01:
      record.midLine = 1;
      return;
    case 0x09: {
      const uint8_t* text = s.memory.At({in.dx, in.ds});
      const auto* end = static_cast<const uint8_t*>(std::memchr(text, '$', 0xFFFF));
      if (end != nullptr && end != text) record.midLine = end[-1] == '\n' ? 0 : 1;
      return;
    }
    case 0x3C:
    case 0x3D: {
      ErrorOr<std::string> name = s.ReadName({in.dx, in.ds});
      const std::string given = name.IsError() ? std::string() : name.Value();
      if (!out.carry) {
        if (out.ax < record.handleNames.size()) record.handleNames[out.ax] = given;
      } else if (record.failedNames.size() < kKept) {
        record.failedNames.push_back({function, given, out.ax});
      }
      return;
    }
    case 0x3E:
      if (!out.carry && in.bx < record.handleNames.size()) record.handleNames[in.bx].clear();
      return;
    case 0x3F:
      if (!out.carry) RecordRead(record, in.bx, s.memory.At({in.dx, in.ds}), out.ax);
      return;
    case 0x40: {
      if ((in.bx != 1 && in.bx != 2) || out.carry || out.ax == 0) return;
      const uint8_t* bytes = s.memory.At({in.dx, in.ds});
      record.midLine = bytes[out.ax - 1] == '\n' ? 0 : in.bx;
      if (in.bx == 2) Keep(record.standardError, bytes, out.ax);
      return;
    }
    default:
      return;
  }
}

// The program's next DOS call after a stop signal is not made: the run ends there.
[[gnu::noinline, gnu::cold]] void EndBySignal(int sig) {
  throw RunEnded::BySignal(sig);
}

// A call that a --fail rule may fail and the trace accounts for.
[[gnu::noinline]] void DispatchCounted(MachineState& s, Registers& regs) {
  const Entry& entry = kTable[regs.ah()];
  const Registers in = regs;
  bool injected = false;
  auto trace = [&](bool ended) {
    if (s.trace.On()) s.trace.Line(in.ax, entry.account({s, in, regs, injected, ended}));
  };

  const FailRule* forced = s.failures.Empty() ? nullptr : s.failures.Check(regs.ah(), regs.al());
  ErrorOr<uint16_t> result = uint16_t{0};
  if (forced != nullptr && forced->signal != 0) {
    stop_signals::recorded.store(forced->signal);
    EndBySignal(forced->signal);
  }
  if (forced != nullptr) {
    injected = true;
    result = static_cast<DosError>(forced->code);
    FailRules::AsRefused(s.arena, regs);
  } else {
    try {
      result = entry.handler(s, regs);
    } catch (const RunEnded& ended) {
      // A call that a stop signal ends is not made, and has no line: the signal's comes last.
      if (ended.signal == 0) trace(true);
      // A break at the key wrote its own line end.
      if (ended.signal == 0 && in.ah() == 0x01) s.record.midLine = 0;
      throw;
    }
  }
  SetResult(regs, result);
  trace(false);
  if (s.config.recordCalls) RecordCall(s, in, regs);
}

}  // namespace

Machine::Machine(MachineConfig config)
    : state_(std::make_unique<MachineState>(std::move(config), MakeDrive)) {}

Machine::Machine(MachineConfig config, std::map<std::string, std::unique_ptr<Drive>> made)
    : state_(std::make_unique<MachineState>(
          std::move(config), [&made](const std::string& hostPath, const CodePage& codePage) {
            const auto found = made.find(hostPath);
            if (found == made.end() || found->second == nullptr)
              return MakeDrive(hostPath, codePage);
            return std::move(found->second);
          })) {}

Machine::~Machine() = default;

ConventionalMemory& Machine::Memory() {
  return state_->memory;
}

// Kept small, so that the calls served from a buffer cost no more than their copy and a few
// tests; everything else goes to a dispatcher out of line.
void Machine::Interrupt21(Registers& regs) {
  if (const int sig = stop_signals::Recorded()) [[unlikely]]
    EndBySignal(sig);
  MachineState& s = *state_;
  if (!s.plain) return DispatchCounted(s, regs);
  if (!ServedFromBuffer(s, regs)) Dispatch(s, regs);
}

int Machine::Run(const ProgramImage& image, const std::function<void(const EntryState&)>& entry) {
  MachineState& s = *state_;
  const uint16_t prefix = MachineState::kFirstBlock;
  const uint16_t load = static_cast<uint16_t>(prefix + 16);
  if (uint32_t{load} + image.imageParagraphs > s.memory.TopParagraph()) {
    throw std::length_error("conventional memory too small for the program");
  }
  s.programPrefix = prefix;
  s.record = {};
  s.arena.Reset(prefix, prefix);
  s.handles = s.FreshHandles();
  s.handles->HoldForWriting(s.trace.Identity());

  // The program segment prefix: the DOS 1 exit at 0, the first segment beyond the program's
  // memory at 2, the command tail at 80h ended by a CR that its count leaves out.
  uint8_t* psp = s.memory.At({0, prefix});
  std::memset(psp, 0, 256);
  psp[0] = 0xCD;
  psp[1] = 0x20;
  s.memory.Write16({2, prefix}, s.memory.TopParagraph());
  const std::string& tail = s.config.commandTail;
  const size_t count = std::min(tail.size(), kMaxCommandTail);
  psp[0x80] = static_cast<uint8_t>(count);
  std::memcpy(psp + 0x81, tail.data(), count);
  psp[0x81 + count] = 0x0D;

  const EntryState state{prefix, load, static_cast<uint16_t>(load + image.stackSegment),
                         image.stackPointer};

  // Whatever way the run ends, DOS closes the program's files, the terminal gets its mode
  // back and the trace is complete.
  struct EndOfRun {
    MachineState& s;
    ~EndOfRun() {
      s.handles->CloseAll();
      writer_thread::AwaitAll();
      held_space::AwaitAll();
      s.terminal.Restore();
      s.trace.Flush();
    }
  };
  stop_signals::DuringRun stops;
  int status = 0;
  {
    const EndOfRun end{s};
    try {
      entry(state);  // returning is the DOS 1 way out
    } catch (const RunEnded& ended) {
      status = ended.status;
    }
  }
  // A stop signal that ended the run, or came while it was closing, ends the command too; its
  // line is the trace's last. One that comes from here on acts as it did before the run.
  s.endingSignal = stops.Close();
  if (s.endingSignal != 0) {
    status = 128 + s.endingSignal;
    s.trace.Note("-- ended by signal " + std::to_string(s.endingSignal) + " (" +
                 stop_signals::Name(s.endingSignal) + ")");
    s.trace.Flush();
  }
  return status;
}

int Machine::EndingSignal() const {
  return state_->endingSignal;
}

const CallRecord& Machine::Record() const {
  return state_->record;
}

unsigned Machine::FilesCreated() const {
  return state_->created;
}

int Machine::TraceWriteError() const {
  return state_->trace.WriteError();
}

bool Machine::TraceGaveWay() const {
  return state_->trace.GaveWay();
}

const std::string& Machine::TracePath() const {
  return state_->config.tracePath;
}

std::string Machine::UnprotectedFolder() const {
  return run_locks::Unprotected();
}

namespace {

// The handle whose calls of function `ah` nothing observes one by one, and how many of `count`
// bytes it may make on the counts' side; nullptr where none. Its reads come from any file that
// holds bytes ahead, its writes go to a host file's write-behind.
const Handle* UnobservedHandle(MachineState& s, uint16_t ax, uint16_t handle, uint16_t count,
                               unsigned& most) {
  if (s.trace.On() || stop_signals::Recorded() != 0 || handle >= HandleTable::kHandles ||
      count == 0) {
    return nullptr;
  }
  const Handle& h = s.handles->Slot(handle);
  const uint8_t ah = static_cast<uint8_t>(ax >> 8);
  // The record of calls keeps what the program writes to the console one write at a time.
  if (ah == 0x40 && s.config.recordCalls && handle <= 2) return nullptr;
  if (!h.file || (ah == 0x40 && (h.inlineReads == nullptr || !h.writing))) return nullptr;
  if (ah == 0x40 && h.counted) {
    const DriveSlot* slot = s.DriveFor(h.drive);
    if (slot == nullptr || !slot->freeBytes) return nullptr;
    most = static_cast<unsigned>(std::min<uint64_t>(most, *slot->freeBytes / count));
  }
  if (!s.failures.Empty()) most = s.failures.CallsBeforeTurn(ah, static_cast<uint8_t>(ax), most);
  return &h;
}

// The calls counted against the --fail rules.
void Counted(MachineState& s, uint16_t ax, uint32_t calls) {
  if (!s.failures.Empty())
    s.failures.CountCalls(static_cast<uint8_t>(ax >> 8), static_cast<uint8_t>(ax), calls);
}

}  // namespace

Machine::ReadRun Machine::ReadsAhead(uint16_t ax, uint16_t handle, uint16_t count) {
  MachineState& s = *state_;
  unsigned most = ~0u;
  const Handle* h = (ax >> 8) == 0x3F ? UnobservedHandle(s, ax, handle, count, most) : nullptr;
  if (h == nullptr) return {};
  const OpenFile::HeldBytes held = h->file->HeldAhead();
  return {held.bytes, std::min<uint32_t>(most, held.count / count), held.count, held.behind};
}

void Machine::TakeReads(uint16_t ax, uint16_t handle, uint16_t count, uint32_t calls, FarPtr to) {
  if (calls == 0) return;
  if (const int sig = stop_signals::Recorded()) EndBySignal(sig);
  MachineState& s = *state_;
  OpenFile& f = *s.handles->Slot(handle).file;
  const uint8_t* const first = f.HeldAhead().bytes;
  const uint8_t* const last = first + uint64_t{calls - 1} * count;
  if (s.config.recordCalls) RecordRead(s.record, handle, first, size_t{calls} * count);
  f.TakeHeld(calls * count);
  std::memcpy(s.memory.At(to), last, count);
  Counted(s, ax, calls);
}

Machine::WriteRun Machine::WritesBehind(uint16_t ax, uint16_t handle, uint16_t count) {
  MachineState& s = *state_;
  unsigned most = ~0u;
  const Handle* h = (ax >> 8) == 0x40 ? UnobservedHandle(s, ax, handle, count, most) : nullptr;
  HostFile* f = h != nullptr ? h->inlineReads : nullptr;
  if (f == nullptr || f->Writable() == 0) return {};
  // Each write leaves room after it, as the inline path asks.
  return {f->Room(), std::min<uint32_t>(most, (f->Writable() - 1) / count), f->Writable()};
}

void Machine::TakeWrites(uint16_t ax, uint16_t handle, uint16_t count, uint32_t calls) {
  MachineState& s = *state_;
  const Handle& h = s.handles->Slot(handle);
  HostFile* f = h.inlineReads;
  DriveSlot* slot = h.counted ? s.DriveFor(h.drive) : nullptr;
  for (uint32_t i = 0; i < calls; ++i) {
    if (const int sig = stop_signals::Recorded()) [[unlikely]] {
      Counted(s, ax, i);
      EndBySignal(sig);
    }
    f->TakeRoom(count);
  }
  if (slot != nullptr && slot->freeBytes) *slot->freeBytes -= uint64_t{count} * calls;
  Counted(s, ax, calls);
}

void Machine::FarJump(FarPtr target) {
  const MachineState& s = *state_;
  const uint8_t* code = s.memory.At(target);
  if (target.offset == 0 && target.segment == s.programPrefix && s.programPrefix != 0 &&
      code[0] == 0xCD && code[1] == 0x20) {
    throw RunEnded{0};
  }
  throw RunEnded{255};
}

}  // namespace dos
