// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names: validation and the normal form that DOS receives and reports show.
#include <cstdint>

#include "rt/program.h"
#include "rt/pstring.h"
#include "textio/text_file.h"

namespace textio {

inline constexpr uint8_t kMaxNameLength = 83;

struct ParsedName {
  bool valid = false;
  rt::PString<kMaxNameLength> text;  // the normalised form, as far as the scan got
};

ParsedName ParseFileName(const uint8_t* name);  // name: length-prefixed
void BindName(rt::Program& p, FileVar f, uint16_t recordSize, const uint8_t* name);

}  // namespace textio
