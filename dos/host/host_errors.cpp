// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/host/host_errors.h"

#include <cerrno>

namespace dos {

// Maps errno values many to one onto DOS errors; the operation matters only for values outside the
// table.
DosError FromErrno(int err, HostOp op) {
  switch (err) {
    case ENOENT:
      return DosError::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
      return DosError::kAccessDenied;
    case EBADF:
      return DosError::kInvalidHandle;
    case ENOMEM:
      return DosError::kInsufficientMemory;
    // EIO ends here, as does ENOSPC from a character device, which HostWrite passes on: a write
    // fault.
    default:
      return op == HostOp::kWrite ? DosError::kWriteFault : DosError::kReadFault;
  }
}

// On true, HostWrite stops with a short count, and Reservation::At waits for space being given
// back.
bool IsDiscFull(int err) {
  return err == ENOSPC || err == EDQUOT;
}

}  // namespace dos
