// The catalogue conversion: every catalogue named in the drive's list file DIR is copied into
// the current directory with the drive letter and a colon in front of each entry's path.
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

// ConvertCatalogues' frame: its three file variables.
constexpr uint16_t kListFile = 0;
constexpr uint16_t kSourceFile = 4;
constexpr uint16_t kTargetFile = 8;
constexpr uint16_t kFrameBytes = 12;

// The catalogue's format, shared with the fast path (tool/catalogue_format.h): kTab, the
// separators up to kLastSeparator, and kEntryTextLength, the characters of a text that a copy
// keeps.

// SourcePath holds the letter and the colon in front of the name, so a listed name may have
// at most 78 characters to fit both strings.
constexpr uint8_t kMaxListedName = 78;

bool IsLetterOf(uint8_t c, char upper) {
  return c == upper || c == upper + ('a' - 'A');
}

// ConvertCatalogues' variables, and the two routines nested in it that work on them.
struct Conversion {
  rt::Program& p;
  const ToolVariables& v;
  uint8_t letter;
  textio::FileVar ListFile;
  textio::FileVar SourceFile;
  textio::FileVar TargetFile;
  rt::PString<80> ListPath;
  rt::PString<80> SourcePath;
  rt::PString<80> CatalogueName;

  bool NextCatalogueName();
  // A byte of the name that NextCatalogueName collects: counted, kept among the last four for
  // the catalogue test, and kept in CatalogueName and SourcePath while they have room.
  void Keep(uint8_t c, uint32_t& listedLength, uint8_t (&tail)[4]);
  void ConvertCatalogue();
  void ReportOverlongName();
};

bool Conversion::NextCatalogueName() {
  CatalogueName.SetLength(0);
  SourcePath.SetLength(2);

  // The name's length as listed, and its last four characters for the catalogue test, which
  // is made on the name as read even when it is longer than the strings hold.
  uint32_t listedLength = 0;
  uint8_t tail[4] = {};
  while (!textio::AtEnd(p.At(), ListFile) && textio::Peek(p.At(), ListFile) > kLastSeparator) {
    textio::BeginRead(p.At());
    textio::SelectFile(p.At(), ListFile);
    uint8_t c = textio::PeekCurrent(p.At());
    textio::AdvanceCurrent(p.At());
    textio::EndStatement(p.At());
    Keep(c, listedLength, tail);
    // The rest of the name that the list's buffer holds, taken straight from it (as the
    // separators below are; tool/fast_path/listed_names.cpp): the same bytes, the block left
    // as these statements leave it after the last of them, so that the loop's own AtEnd
    // fetches the byte after them and makes any refill, the same DOS call from its own line.
    uint8_t ahead[textio::kBufferSize];
    const uint16_t taken = TakeListedName(p, ListFile, ahead, sizeof ahead);
    for (uint16_t i = 0; i < taken; ++i) Keep(ahead[i], listedLength, tail);
  }
  while (!textio::AtEnd(p.At(), ListFile) && textio::Peek(p.At(), ListFile) <= kLastSeparator) {
    textio::Advance(p.At(), ListFile);
    TakeListedSeparators(p, ListFile);
  }

  bool isCatalogue = listedLength >= 4 && tail[0] == '.' && IsLetterOf(tail[1], 'D') &&
                     IsLetterOf(tail[2], 'I') && IsLetterOf(tail[3], 'R');
  if (isCatalogue && listedLength > kMaxListedName) {
    ReportOverlongName();
    return false;
  }
  return isCatalogue;
}

// A catalogue name too long for CatalogueName and SourcePath is reported as an invalid name,
// fatal, with the characters that were kept: converting only that part would read and write
// some other file.
void Conversion::ReportOverlongName() {
  uint8_t message[2 + kMaxListedName];
  message[0] = '?';
  message[1] = ' ';
  for (uint8_t i = 1; i <= CatalogueName.Length(); ++i) message[1 + i] = CatalogueName[i];
  rt::RunError(p.At(), 'N', false,
               {reinterpret_cast<const char*>(message), 2u + CatalogueName.Length()});
}

void Conversion::ConvertCatalogue() {
  // Rebinding a variable that is still open closes it first, which completes the previous
  // converted catalogue.
  textio::BindName(p.At(), SourceFile, 0, SourcePath.Data());
  textio::BindName(p.At(), TargetFile, 0, CatalogueName.Data());
  textio::ResetFile(p.At(), SourceFile, 0);
  textio::RewriteFile(p.At(), TargetFile, 0);

  rt::PString<kEntryTextLength> text;
  // The fast path reports from the tagged calls' lines (tool/fast_path/loop_lines.cmake).
  while (!textio::AtEnd(p.At(), SourceFile)) {  // call: AtEnd
    textio::BeginRead(p.At());
    textio::SelectFile(p.At(), SourceFile);
    int32_t n = textio::ReadInteger(p.At());  // call: ReadInteger
    textio::EndStatement(p.At());             // call: EndRead

    // The separator may cross line ends; this skip makes no end-of-file test of its own, so
    // a number with no text after it ends in the end-of-file error of the advance.
    while (textio::Peek(p.At(), SourceFile) <= kLastSeparator) {  // call: Peek
      textio::Advance(p.At(), SourceFile);                        // call: Advance
    }
  read_text:  // an entry whose number was taken straight from the buffer joins here
    textio::BeginReadLine(p.At());
    textio::SelectFile(p.At(), SourceFile);
    textio::ReadString(p.At(), text.Data(), kEntryTextLength);  // call: ReadString
    textio::EndStatement(p.At());                               // call: EndReadLine
  write_line:  // and here one that was read whole but whose line the statements must write
    if (WriteWholeLine(p, v, letter, TargetFile, text.Data(), n)) goto line_written;
    textio::BeginWriteLine(p.At());
    textio::SelectFile(p.At(), TargetFile);
    textio::WriteInteger(p.At(), n, 1);  // call: WriteInteger
    textio::WriteChar(p.At(), kTab, 1);  // call: WriteTab
    if (!IsExempt(v, n)) {
      textio::WriteChar(p.At(), letter, 1);  // call: WriteLetter
      textio::WriteChar(p.At(), ':', 1);     // call: WriteColon
    }
    textio::WriteString(p.At(), text.Data(), 0);  // call: WriteString
    textio::EndStatement(p.At());                 // call: EndWriteLine
  line_written:
    switch (TakeEntries(p, v, letter, SourceFile, TargetFile, text.Data(), n)) {
      case Taken::kNumber:
        goto read_text;
      case Taken::kEntry:
        goto write_line;
      case Taken::kNothing:
        break;
    }
  }
}

}  // namespace

void ConvertCatalogues(rt::Program& p, ToolVariables& v, uint8_t letter) {
  rt::Frame frame(p, kFrameBytes);
  Conversion c{.p = p,
               .v = v,
               .letter = letter,
               .ListFile = {frame.Local(kListFile)},
               .SourceFile = {frame.Local(kSourceFile)},
               .TargetFile = {frame.Local(kTargetFile)},
               .ListPath = rt::PString<80>::From("x:DIR"),
               .SourcePath = rt::PString<80>::From("x:"),
               .CatalogueName = {}};
  c.ListPath[1] = letter;
  c.SourcePath[1] = letter;
  textio::BindName(p.At(), c.ListFile, 1, c.ListPath.Data());
  textio::ResetFile(p.At(), c.ListFile, 1);
  while (c.NextCatalogueName()) c.ConvertCatalogue();

  textio::CloseScopeFiles(p.At(), frame);
}

// Below the routines of the program, so that their lines, the addresses of its reports, stay.
void Conversion::Keep(uint8_t c, uint32_t& listedLength, uint8_t (&tail)[4]) {
  ++listedLength;
  tail[0] = tail[1];
  tail[1] = tail[2];
  tail[2] = tail[3];
  tail[3] = c;
  if (CatalogueName.Length() < kMaxListedName) {
    uint8_t n = static_cast<uint8_t>(CatalogueName.Length() + 1);
    CatalogueName.SetLength(n);
    SourcePath.SetLength(static_cast<uint8_t>(n + 2));
    CatalogueName[n] = c;
    SourcePath[n + 2u] = c;
  }
}

}  // namespace tool

// At the end rather than the top: the lines of this file are the addresses its reports give.
// SPDX-License-Identifier: GPL-3.0-or-later
