#pragma once
// The one place where host errors become DOS error codes.
#include "dos/error_or.h"

namespace dos {

enum class HostOp { kRead, kWrite };

// `op` decides what an input/output error of the host becomes: 30 when reading, 29 when
// writing. ENOSPC and EDQUOT are no errors for DOS (a full disc gives short counts); the
// callers deal with them before they get here.
DosError FromErrno(int err, HostOp op);

}  // namespace dos
