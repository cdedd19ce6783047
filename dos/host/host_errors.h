// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place where host errors become DOS error codes.
#include "dos/error_or.h"

namespace dos {

enum class HostOp { kRead, kWrite };

// `op` decides what an input/output error of the host becomes: 30 when reading, 29 when
// writing. A full disc is no error for DOS (it gives short counts): the callers ask
// IsDiscFull before they get here.
DosError FromErrno(int err, HostOp op);

// True when the host error says the disc is full: no space left, or the user's quota spent.
bool IsDiscFull(int err);

}  // namespace dos
