// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's 20 handles. 0, 1 and 2 are the host's standard files, 3 and 4 are taken from
// the start (DOS's auxiliary and printer devices; here they go nowhere), new handles get the
// lowest free number.
#include <array>
#include <cstdint>
#include <memory>

#include "dos/code_page.h"
#include "dos/drives/open_file.h"
#include "dos/error_or.h"

namespace dos {

class HostFile;

struct Handle {
  std::unique_ptr<OpenFile> file;
  bool writing = false;  // created (3Ch), so open for writing
  char drive = 0;        // the drive letter it came from; 0 for the standard files
  bool counted = false;  // its drive has a --free allowance that every write is counted against
  // Set by the table: `file` when it is a file of the host, whose buffers may serve 3Fh inline,
  // and 40h too when the handle is open for writing and its writes are not counted.
  HostFile* inlineReads = nullptr;
  HostFile* inlineWrites = nullptr;
  // The file's identity once the table has asked for it: a file's identity never changes, and
  // every open and create compares it with every handle's. A created file finds its own only
  // when first asked.
  mutable FileIdentity identity = {};
  mutable bool identityKnown = false;
};

class HandleTable {
 public:
  static constexpr uint16_t kHandles = 20;

  // With `terminalText`, handles 1 and 2 that are terminals show the console's text in its
  // characters (terminal_text.h).
  HandleTable(int hostStdin, int hostStdout, int hostStderr,
              const CodePage* terminalText = nullptr);

  // nullptr for a number that is no open handle.
  Handle* Get(uint16_t number) {
    return number < kHandles && slots_[number].file ? &slots_[number] : nullptr;
  }
  // The slot of a number below 20, open or not (a closed one has no file).
  const Handle& Slot(uint16_t number) const { return slots_[number]; }
  bool HasFree() const;
  // The number of the new handle; error 4 when all 20 are in use.
  ErrorOr<uint16_t> Add(Handle handle);
  ErrorOrVoid Close(uint16_t number);
  // At the end of a run DOS closes every file the program left open.
  void CloseAll();

  bool IsOpen(const FileIdentity& id) const;
  bool IsOpenForWriting(const FileIdentity& id) const;
  // A file that the run writes besides the program's handles (the trace): to the sharing rule
  // it is open for writing through a handle of its own.
  void HoldForWriting(const FileIdentity& id) { held_ = id; }

 private:
  static const FileIdentity& IdentityOf(const Handle& handle);

  std::array<Handle, kHandles> slots_;
  FileIdentity held_;
};

}  // namespace dos
