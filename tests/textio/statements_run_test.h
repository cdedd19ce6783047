// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for the statement and number tests, on top of the shared whole-run fixture.
#include <functional>
#include <optional>
#include <string>

#include "rt/frame.h"
#include "rt/program.h"
#include "rt/pstring.h"
#include "support/system_run.h"
#include "textio/file_names.h"
#include "textio/files.h"

namespace textio_test {

using support::ReadHostFile;
using system_test::Outcome;
using system_test::Scratch;

inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs body with the continue question allowed although the standard files are no character
// devices, and with answers as the keys that it reads.
inline Outcome RunAnswering(const Scratch& s, const std::function<void(rt::Program&)>& body,
                            const std::string& answers) {
  system_test::Options o;
  o.in = system_test::Stdio::kPipe;
  o.input = answers;
  return s.Run(
      [&](rt::Program& p) {
        p.NoContinueQuestion = false;
        body(p);
      },
      o);
}

template <size_t N>
rt::PString<N> Str(const std::string& s) {
  return rt::PString<N>::From(s);
}

enum class Mode { kRead, kWrite };

// Binds the file variable at offset in frame to name (a text file) and opens it.
inline textio::FileVar OpenText(rt::Program& p, const rt::Frame& frame, uint16_t offset,
                                const std::string& name, Mode mode) {
  textio::FileVar f{frame.Local(offset)};
  auto n = Str<80>(name);
  textio::BindName(p, f, 0, n.Data());
  if (mode == Mode::kRead) {
    textio::ResetFile(p, f, 0);
  } else {
    textio::RewriteFile(p, f, 0);
  }
  return f;
}

}  // namespace textio_test
