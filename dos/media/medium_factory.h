// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The factory of media: which kind of medium a host path holds. It alone knows every kind, so a
// new kind of medium is one new file beside the others and one line here.
#include <memory>
#include <string>

#include "dos/media/medium.h"

namespace dos {

// The medium in the host file or device at hostPath. Throws std::invalid_argument with a
// one-line reason ("PATH: ...") when it holds none.
std::unique_ptr<Medium> OpenMedium(const std::string& hostPath);

}  // namespace dos
