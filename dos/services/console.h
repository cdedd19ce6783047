// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keyboard of function 01h. When handle 0 is a terminal it is switched to raw input for
// the one key and back at once; the saved mode is also put back at the end of a run, however
// it ends.
#include <termios.h>

#include <optional>

namespace dos {

class TerminalMode {
 public:
  TerminalMode() = default;
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  ~TerminalMode() { Restore(); }

  // Raw input on `fd`: one byte at a time, no echo, Ctrl-C as a byte. False when not a terminal.
  // Keys typed ahead are kept, as DOS keeps them.
  bool MakeRaw(int fd);
  void Restore();

 private:
  int fd_ = -1;
  std::optional<termios> saved_;
};

}  // namespace dos
