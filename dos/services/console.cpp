// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/services/console.h"

#include <unistd.h>

#include <cerrno>

namespace dos {
namespace {

// The drain waits for the terminal's output, and a stop signal interrupts it: the mode is
// still to be set.
bool SetMode(int fd, const termios& mode) {
  int r;
  do {
    r = tcsetattr(fd, TCSADRAIN, &mode);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

}  // namespace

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
  return SetMode(fd, mode);
}

void TerminalMode::Restore() {
  if (!saved_) return;
  SetMode(fd_, *saved_);
  saved_.reset();
  fd_ = -1;
}

}  // namespace dos
