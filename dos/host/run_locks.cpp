// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/host/run_locks.h"

#include <fcntl.h>

#include <cerrno>

namespace dos::run_locks {
namespace {

int Lock(int fd, short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;  // from the start, length 0: to the end, however the file grows
  return fcntl(fd, F_OFD_SETLK, &whole);
}

}  // namespace

bool Take(int fd, bool writing) {
  if (Lock(fd, writing ? F_WRLCK : F_RDLCK) == 0) return true;
  return errno != EAGAIN && errno != EACCES;
}

void Release(int fd) {
  (void)Lock(fd, F_UNLCK);
}

}  // namespace dos::run_locks
