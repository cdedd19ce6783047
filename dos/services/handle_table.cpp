// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/services/handle_table.h"

#include <typeinfo>

#include "dos/host/host_file.h"
#include "dos/services/terminal_text.h"

namespace dos {
namespace {

// Handles 3 and 4: reading gives the end of the input, writing takes everything.
class Nowhere final : public OpenFile {
 public:
  ErrorOr<uint16_t> Read(uint8_t*, uint16_t) override { return uint16_t{0}; }
  ErrorOr<uint16_t> Write(const uint8_t*, uint16_t count) override { return count; }
  ErrorOrVoid Truncate() override { return Unit{}; }
  ErrorOr<uint32_t> Seek(int32_t, SeekOrigin) override { return uint32_t{0}; }
  ErrorOrVoid Close() override { return Unit{}; }
  bool IsDevice() const override { return true; }
};

}  // namespace

HandleTable::HandleTable(int hostStdin, int hostStdout, int hostStderr,
                         const CodePage* terminalText) {
  const int host[3] = {hostStdin, hostStdout, hostStderr};
  for (int n = 0; n < 3; ++n) {
    auto file = std::make_unique<HostFile>(host[n], false);
    slots_[n].writing = n > 0;
    if (n > 0 && terminalText != nullptr && file->IsTerminal()) {
      slots_[n].file = std::make_unique<TerminalText>(std::move(file), *terminalText);
      continue;
    }
    slots_[n].inlineReads = file.get();
    slots_[n].inlineWrites = n > 0 ? file.get() : nullptr;
    slots_[n].file = std::move(file);
  }
  slots_[3].file = std::make_unique<Nowhere>();
  slots_[4].file = std::make_unique<Nowhere>();
}

bool HandleTable::HasFree() const {
  for (const Handle& h : slots_) {
    if (!h.file) return true;
  }
  return false;
}

ErrorOr<uint16_t> HandleTable::Add(Handle handle) {
  for (uint16_t n = 0; n < kHandles; ++n) {
    if (slots_[n].file) continue;
    if (!handle.file->NewlyCreated()) IdentityOf(handle);
    const FileIdentity& id = handle.identity;
    if (!id.Empty() && IsOpen(id)) {
      // Two handles on one file: each must see what the other wrote, so neither buffers.
      handle.file->SetShared();
      for (Handle& other : slots_) {
        if (other.file && IdentityOf(other) == id) other.file->SetShared();
      }
    }
    // HostFile is final: its type alone tells it, with no search of the class tree.
    OpenFile& file = *handle.file;
    handle.inlineReads = typeid(file) == typeid(HostFile) ? static_cast<HostFile*>(&file) : nullptr;
    handle.inlineWrites = handle.writing && !handle.counted ? handle.inlineReads : nullptr;
    slots_[n] = std::move(handle);
    return n;
  }
  return DosError::kTooManyOpenFiles;
}

ErrorOrVoid HandleTable::Close(uint16_t number) {
  Handle* h = Get(number);
  if (h == nullptr) return DosError::kInvalidHandle;
  ErrorOrVoid r = h->file->Close();
  *h = Handle{};
  return r;
}

void HandleTable::CloseAll() {
  for (Handle& h : slots_) {
    if (h.file) (void)h.file->Close();
    h = Handle{};
  }
}

const FileIdentity& HandleTable::IdentityOf(const Handle& handle) {
  if (!handle.identityKnown) {
    handle.identity = handle.file->Identity();
    handle.identityKnown = true;
  }
  return handle.identity;
}

bool HandleTable::IsOpen(const FileIdentity& id) const {
  if (!held_.Empty() && held_ == id) return true;
  for (const Handle& h : slots_) {
    if (h.file && IdentityOf(h) == id) return true;
  }
  return false;
}

bool HandleTable::IsOpenForWriting(const FileIdentity& id) const {
  if (!held_.Empty() && held_ == id) return true;
  for (const Handle& h : slots_) {
    if (h.file && h.writing && IdentityOf(h) == id) return true;
  }
  return false;
}

}  // namespace dos
