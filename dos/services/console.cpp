// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/services/console.h"

#include <unistd.h>

namespace dos {

bool TerminalMode::MakeRaw(int fd) {
  termios mode{};
  if (fd < 0 || !isatty(fd) || tcgetattr(fd, &mode) != 0) return false;
  fd_ = fd;
  saved_ = mode;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  // Enter must reach the program as CR, as the DOS keyboard gives it.
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSADRAIN, &mode) == 0;
}

void TerminalMode::Restore() {
  if (!saved_) return;
  tcsetattr(fd_, TCSADRAIN, &*saved_);
  saved_.reset();
  fd_ = -1;
}

}  // namespace dos
