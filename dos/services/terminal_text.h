// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console's text at a terminal that shows UTF-8: what the program writes to handle 1 or 2
// is DOS text in the code page, and each byte 128-255 goes out as its character. Only a
// terminal gets this; a file or a pipe gets the program's bytes exactly as written.
#include <memory>

#include "dos/code_page.h"
#include "dos/drives/open_file.h"

namespace dos {

class TerminalText final : public OpenFile {
 public:
  TerminalText(std::unique_ptr<OpenFile> terminal, const CodePage& codePage)
      : terminal_(std::move(terminal)), codePage_(codePage) {}

  ErrorOr<uint16_t> Read(uint8_t* dst, uint16_t count) override {
    return terminal_->Read(dst, count);
  }
  // The count is the program's bytes: all of them once all their characters are written.
  ErrorOr<uint16_t> Write(const uint8_t* src, uint16_t count) override;
  ErrorOrVoid Truncate() override { return terminal_->Truncate(); }
  ErrorOr<uint32_t> Seek(int32_t offset, SeekOrigin origin) override {
    return terminal_->Seek(offset, origin);
  }
  ErrorOrVoid Close() override { return terminal_->Close(); }
  bool IsDevice() const override { return terminal_->IsDevice(); }
  bool IsTerminal() const override { return terminal_->IsTerminal(); }
  int HostDescriptor() const override { return terminal_->HostDescriptor(); }
  bool Written() const override { return terminal_->Written(); }

 private:
  std::unique_ptr<OpenFile> terminal_;
  const CodePage& codePage_;
};

}  // namespace dos
