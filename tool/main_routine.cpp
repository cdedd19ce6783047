// The main routine: the drive letter from the command tail, a warning for every further letter.
#include <cstring>

#include "rt/pstring.h"
#include "textio/statements.h"
#include "tool/catconv.h"

namespace tool {
namespace {

constexpr uint16_t kTailOffset = 0x80;  // count byte, then the characters typed

const rt::PString<19> kIgnored = rt::PString<19>::From("Character ignored: ");

// Only A-Z and a-z: digits, punctuation and the code page's accented letters are not letters.
bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void ScanCommandTail(rt::Program& p, ToolVariables& v) {
  // DOS may count up to 127 characters, but only 80 are kept: the count is cut to what the
  // string holds, so the scan never looks past the copied characters.
  std::memcpy(v.CommandTail.Data(), p.memory.At({kTailOffset, p.ProgramPrefix}),
              sizeof v.CommandTail.bytes);
  if (v.CommandTail.Length() > v.CommandTail.Capacity()) {
    v.CommandTail.SetLength(v.CommandTail.Capacity());
  }
  v.DriveLetter = ' ';
  v.scanPosition = 1;

  // The exemption list is loaded first, so its problems are reported before any warning.
  LoadExemptions(p, v);

  while (v.scanPosition <= int32_t{v.CommandTail.Length()}) {
    uint8_t c = v.CommandTail[static_cast<size_t>(v.scanPosition)];
    if (IsLetter(c)) {
      if (v.DriveLetter == ' ') {
        v.DriveLetter = c;
      } else {
        textio::BeginWriteLine(p.At());
        textio::WriteString(p.At(), kIgnored.Data(), 0);
        textio::WriteChar(p.At(), c, 1);
        textio::EndStatement(p.At());
      }
    }
    ++v.scanPosition;
  }

  ConvertCatalogues(p, v, v.DriveLetter);
}

}  // namespace tool

// At the end rather than the top: the lines of this file are the addresses its reports give.
// SPDX-License-Identifier: GPL-3.0-or-later
