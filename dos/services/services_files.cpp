// SPDX-License-Identifier: GPL-3.0-or-later
// Functions 3Ch-42h and 4400h: files through handles.
#include <algorithm>

#include "dos/drives/name_resolver.h"
#include "dos/services/machine_state.h"

namespace dos {
namespace {

struct Target {
  DriveSlot* slot;
  char letter;
  DosParts parts;
};

ErrorOr<Target> ResolveTarget(MachineState& s, FarPtr name) {
  ErrorOr<std::string> text = s.ReadName(name);
  if (text.IsError()) return text.Error();
  ErrorOr<DosName> split = SplitDosName(text.Value());
  if (split.IsError()) return split.Error();
  const char letter = split.Value().drive ? split.Value().drive : MachineState::kCurrentDrive;
  DriveSlot* slot = s.DriveFor(letter);
  if (slot == nullptr) return DosError::kPathNotFound;
  return Target{slot, letter, std::move(split.Value().parts)};
}

// Access byte of 3Dh: bits 0-2 the access (only reading is offered: the system never opens a
// file to write it, it creates it), bits 4-6 the sharing mode (0 compatibility, 1 deny all,
// 2 deny write, 3 deny read, 4 deny none). Anything else is error 12.
bool ValidAccess(uint8_t access) {
  return (access & 0x8F) == 0 && (access >> 4) <= 4;
}

// Deny-write and deny-all refuse a file that another handle writes.
bool DeniesWriters(uint8_t access) {
  return (access >> 4) == 1 || (access >> 4) == 2;
}

// Whether the run holds `id` open, through a handle or as the trace file (for writing only,
// where `writersOnly`). A program refused the trace's file has the trace give way, so that a
// file named as the trace by mistake keeps what it held.
bool HeldByRun(MachineState& s, const FileIdentity& id, bool writersOnly) {
  const bool held = writersOnly ? s.handles->IsOpenForWriting(id) : s.handles->IsOpen(id);
  if (held && id == s.trace.Identity()) s.trace.GiveWay();
  return held;
}

}  // namespace

ErrorOr<uint16_t> DoCreate(MachineState& s, Registers& r) {
  ErrorOr<Target> t = ResolveTarget(s, {r.dx, r.ds});
  if (t.IsError()) return t.Error();
  if (t.Value().slot->readOnly) return DosError::kAccessDenied;
  // No handle, no file: the file must not be emptied for a create that cannot succeed.
  if (!s.handles->HasFree()) return DosError::kTooManyOpenFiles;
  ErrorOr<std::unique_ptr<OpenFile>> file = t.Value().slot->drive->Create(
      t.Value().parts,
      [&](const FileIdentity& id) { return id.Empty() || !HeldByRun(s, id, false); });
  if (file.IsError()) return file.Error();
  ++s.created;
  return s.handles->Add(
      {std::move(file.Value()), true, t.Value().letter, t.Value().slot->freeBytes.has_value()});
}

ErrorOr<uint16_t> DoOpen(MachineState& s, Registers& r) {
  if (!ValidAccess(r.al())) return DosError::kInvalidAccess;
  ErrorOr<Target> t = ResolveTarget(s, {r.dx, r.ds});
  if (t.IsError()) return t.Error();
  if (!s.handles->HasFree()) return DosError::kTooManyOpenFiles;
  ErrorOr<std::unique_ptr<OpenFile>> file = t.Value().slot->drive->Open(t.Value().parts);
  if (file.IsError()) return file.Error();
  const FileIdentity id = file.Value()->Identity();
  if (DeniesWriters(r.al()) && !id.Empty() && HeldByRun(s, id, true)) {
    return DosError::kAccessDenied;
  }
  // Other runs are held to the same rule; a file that another run writes may still be read
  // where the access byte does not deny writers.
  if (!file.Value()->ShareForReading() && DeniesWriters(r.al())) return DosError::kAccessDenied;
  return s.handles->Add({std::move(file.Value()), false, t.Value().letter});
}

ErrorOr<uint16_t> DoClose(MachineState& s, Registers& r) {
  ErrorOrVoid closed = s.handles->Close(r.bx);
  if (closed.IsError()) return closed.Error();
  return r.ax;
}

ErrorOr<uint16_t> DoRead(MachineState& s, Registers& r) {
  Handle* h = s.handles->Get(r.bx);
  if (h == nullptr) return DosError::kInvalidHandle;
  return h->file->Read(s.memory.At({r.dx, r.ds}), r.cx);
}

ErrorOr<uint16_t> DoWrite(MachineState& s, Registers& r) {
  Handle* h = s.handles->Get(r.bx);
  if (h == nullptr) return DosError::kInvalidHandle;
  if (h->drive != 0 && !h->writing) return DosError::kAccessDenied;  // opened for reading
  if (r.cx == 0) {
    ErrorOrVoid cut = h->file->Truncate();
    if (cut.IsError()) return cut.Error();
    return uint16_t{0};
  }
  DriveSlot* slot = h->drive != 0 ? s.DriveFor(h->drive) : nullptr;
  uint16_t count = r.cx;
  if (slot != nullptr && slot->freeBytes) {
    // A full disc in DOS: what fits is written, and the smaller count is no error.
    count = static_cast<uint16_t>(std::min<uint64_t>(count, *slot->freeBytes));
    if (count == 0) return uint16_t{0};
  }
  ErrorOr<uint16_t> written = h->file->Write(s.memory.At({r.dx, r.ds}), count);
  if (!written.IsError() && slot != nullptr && slot->freeBytes) {
    *slot->freeBytes -= written.Value();
  }
  return written;
}

ErrorOr<uint16_t> DoSeek(MachineState& s, Registers& r) {
  Handle* h = s.handles->Get(r.bx);
  if (h == nullptr) return DosError::kInvalidHandle;
  if (r.al() > 2) return DosError::kInvalidFunction;
  const auto offset = static_cast<int32_t>((uint32_t{r.cx} << 16) | r.dx);
  ErrorOr<uint32_t> pos = h->file->Seek(offset, static_cast<SeekOrigin>(r.al()));
  if (pos.IsError()) return pos.Error();
  r.dx = static_cast<uint16_t>(pos.Value() >> 16);
  return static_cast<uint16_t>(pos.Value() & 0xFFFF);
}

// Only 4400h is offered. The information word: for a device bit 7, and bits 0 and 1 when it
// is a terminal (DOS's console input and output); for a file the drive number (A = 0) in bits
// 0-5 and bit 6 while nothing was written through the handle.
ErrorOr<uint16_t> DoDeviceControl(MachineState& s, Registers& r) {
  if (r.al() != 0) return DosError::kInvalidFunction;
  Handle* h = s.handles->Get(r.bx);
  if (h == nullptr) return DosError::kInvalidHandle;
  uint16_t info = 0;
  if (h->file->IsDevice()) {
    info = 0x80;
    if (h->file->IsTerminal()) info |= 0x03;
  } else {
    const char letter = h->drive != 0 ? h->drive : MachineState::kCurrentDrive;
    info = static_cast<uint16_t>(letter - 'A');
    if (!h->file->Written()) info |= 0x40;
  }
  r.dx = info;
  return info;
}

}  // namespace dos
