// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/host/run_locks.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

namespace dos::run_locks {
namespace {

int refusal = 0;
std::string unprotected;

int Lock(int fd, short type) {
  if (refusal != 0) {
    errno = refusal;
    return -1;
  }
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;  // from the start, length 0: to the end, however the file grows
  return fcntl(fd, F_OFD_SETLK, &whole);
}

// The folder of the file open at fd, as the host names it now.
std::string FolderOf(int fd) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), path, sizeof path);
  if (n <= 0 || n == sizeof path) return "a folder of the run";
  const std::string file(path, static_cast<size_t>(n));
  const size_t slash = file.rfind('/');
  return slash == 0 ? "/" : slash == std::string::npos ? file : file.substr(0, slash);
}

}  // namespace

bool Take(int fd, bool writing) {
  if (Lock(fd, writing ? F_WRLCK : F_RDLCK) == 0) return true;
  if (errno == EAGAIN || errno == EACCES) return false;
  if (unprotected.empty()) unprotected = FolderOf(fd);
  return true;
}

void Release(int fd) {
  (void)Lock(fd, F_UNLCK);
}

std::string Unprotected() {
  return unprotected;
}

void Forget() {
  unprotected.clear();
}

void RefuseWith(int err) {
  refusal = err;
}

}  // namespace dos::run_locks
