// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a run that got n bytes of the collection's output onto the disc must have ended.
#include <cstddef>
#include <string>

#include "child_run.h"
#include "collection.h"

namespace faults {

// With all of the output there: status 0 and nothing on standard error. With less: status 255
// and one report, "Disc full" when the write that failed found the disc full (n on a block
// boundary of the copy that byte n + 1 belongs to) or "Disc write error" when it wrote part of
// its block, naming that copy. Returns what is wrong, empty when nothing is.
std::string WhatIsWrongWithStop(const Collection& col, size_t n, const ChildResult& r);

}  // namespace faults
