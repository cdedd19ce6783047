// The exemption list: entry numbers from malvorin.dat whose paths stay unprefixed.
#include <cstring>

#include "rt/frame.h"
#include "rt/pstring.h"
#include "rt/runtime.h"
#include "textio/file_names.h"
#include "textio/files.h"
#include "textio/numbers.h"
#include "textio/statements.h"
#include "tool/catconv.h"

namespace tool {
namespace {

// LoadExemptions' frame: the file variable ExemptFile.
constexpr uint16_t kExemptFile = 0;
constexpr uint16_t kFrameBytes = 4;

const rt::PString<12> kExemptName = rt::PString<12>::From("malvorin.dat");

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// Adding an element outside the set's range is the continuable range error; after Y the
// element is left out.
void Include(rt::Program& p, uint8_t (&set)[9], int32_t n) {
  if (n < 0 || n >= kExemptSetSize) {
    rt::RunError(p, 'V', true);
    return;
  }
  set[n / 8] = static_cast<uint8_t>(set[n / 8] | (1u << (n % 8)));
}

// Passes over everything up to the next digit, line ends included.
void SkipToDigit(rt::Program& p, textio::FileVar f) {
  while (!textio::AtEnd(p.At(), f) && !IsDigit(textio::Peek(p.At(), f))) {
    textio::Advance(p.At(), f);
  }
}

}  // namespace

void LoadExemptions(rt::Program& p, ToolVariables& v) {
  rt::Frame frame(p, kFrameBytes);
  textio::FileVar ExemptFile{frame.Local(kExemptFile)};

  textio::BindName(p.At(), ExemptFile, 0, kExemptName.Data());
  textio::ResetFile(p.At(), ExemptFile, 0);
  std::memset(v.ExemptSet, 0, sizeof v.ExemptSet);

  SkipToDigit(p, ExemptFile);
  while (!textio::AtEnd(p.At(), ExemptFile)) {
    // One number per line: the end of the READLN discards the rest of it.
    textio::BeginReadLine(p.At());
    textio::SelectFile(p.At(), ExemptFile);
    int32_t n = textio::ReadInteger(p.At());
    textio::EndStatement(p.At());
    SkipToDigit(p, ExemptFile);
    Include(p.At(), v.ExemptSet, n);
  }

  textio::CloseScopeFiles(p.At(), frame);
}

}  // namespace tool

// At the end rather than the top: the lines of this file are the addresses its reports give.
// SPDX-License-Identifier: GPL-3.0-or-later
