// SPDX-License-Identifier: GPL-3.0-or-later
// READ, READLN, WRITE and WRITELN statements with their string and character items.
#include "textio/statements.h"

#include <array>

#include "rt/runtime.h"
#include "textio/buffer_runs.h"
#include "textio/files.h"
#include "textio/io_errors.h"

namespace textio {
namespace {

constexpr uint8_t kCR = 0x0D, kLF = 0x0A, kBlank = ' ';

// Numbered I/O errors of the statements.
constexpr uint8_t kNotReady = 1, kNoReset = 2, kNoRewrite = 3, kEndOfFile = 5, kTooDeep = 9;

constexpr dos::FarPtr kNoFile{};

void Begin(rt::Program& p, rt::StatementKind kind, dos::FarPtr standardFile) {
  if (!p.StatementRoom()) ReportIoError(p, kTooDeep, false, kNoFile);
  p.OpenStatement(kind, standardFile);
}

// Every item that writes checks the file first; the report names it.
Block WritableCurrent(rt::Program& p) {
  Block b = CurrentFile(p);
  if (!b.Has(kWritable)) ReportIoError(p, kNoRewrite, false, b.Address());
  return b;
}

constexpr auto kBlanks = [] {
  std::array<uint8_t, 255> blanks{};
  blanks.fill(kBlank);
  return blanks;
}();

void PutBlanks(rt::Program& p, Block b, unsigned count) {
  if (count != 0) PutRun(p, b, kBlanks.data(), count);
}

void EndReadLine(rt::Program& p, Block b) {
  if (!b.Has(kReadable)) ReportIoError(p, kNoReset, false, kNoFile);
  if (b.Has(kFetchPending)) FetchNext(p, b);
  for (;;) {
    if (b.Has(kAtEof)) ReportIoError(p, kEndOfFile, false, kNoFile);
    if (b.Has(kAtLineEnd)) {
      b.Set(kFetchPending);  // the line end is consumed
      return;
    }
    TakeOrdinaryRun(p, b, nullptr, 0xFFFF);  // the rest of the line as far as the buffer holds it
    FetchNext(p, b);
  }
}

void EndWriteLine(rt::Program& p, Block b) {
  if (!b.Has(kWritable)) ReportIoError(p, kNoRewrite, false, kNoFile);
  static constexpr uint8_t kLineEnd[2] = {kCR, kLF};
  PutRun(p, b, kLineEnd, 2);
  b.Set(kAtLineEnd);
  if (b.IsDevice()) FlushBuffer(p, b);
}

// The loop of ReadString from `stored` characters on, the next one the look-ahead.
void ReadStringFrom(rt::Program& p, Block b, uint8_t* s, uint8_t n, uint8_t stored) {
  // The line end stays the look-ahead; the end of the READLN consumes it.
  while (stored < n && !b.Has(kAtLineEnd)) {
    s[++stored] = b.LookAhead();
    // The characters that follow in the buffer, each as its own fetch would have stored it.
    if (stored < n)
      stored = static_cast<uint8_t>(stored + TakeOrdinaryRun(p, b, s + stored + 1, n - stored));
    if (stored == n) {
      b.Set(kFetchPending);
    } else {
      FetchNext(p, b);
    }
  }
  s[0] = stored;
}

}  // namespace

void BeginRead(rt::Program& p) {
  Begin(p, rt::StatementKind::kRead, p.StdInput);
}
void BeginReadLine(rt::Program& p) {
  Begin(p, rt::StatementKind::kReadLine, p.StdInput);
}
void BeginWrite(rt::Program& p) {
  Begin(p, rt::StatementKind::kWrite, p.StdOutput);
}
void BeginWriteLine(rt::Program& p) {
  Begin(p, rt::StatementKind::kWriteLine, p.StdOutput);
}

void SelectFile(rt::Program& p, FileVar f) {
  // Only the Tag is tested here; the file's state is each item's business.
  dos::FarPtr block = p.memory.ReadFar(f.slot);
  if (block.IsNull() || p.memory.Read16(block) != kTag) {
    ReportIoError(p, kNotReady, false, kNoFile);
  }
  p.StatementStack[p.statementCount - 1].file = block;
}

void EndStatement(rt::Program& p) {
  if (p.statementCount == 0) return;
  const rt::Statement& s = p.StatementStack[p.statementCount - 1];
  Block b(p.memory, s.file);
  switch (s.kind) {
    case rt::StatementKind::kRead:
      break;
    case rt::StatementKind::kWrite:
      // Console output reaches the screen at the end of every statement.
      if (b.IsDevice()) FlushBuffer(p, b);
      break;
    case rt::StatementKind::kReadLine:
      EndReadLine(p, b);
      break;
    case rt::StatementKind::kWriteLine:
      EndWriteLine(p, b);
      break;
  }
  p.CloseStatement();
}

Block CurrentFile(rt::Program& p) {
  return Block(p.memory, p.StatementStack[p.statementCount - 1].file);
}

const uint8_t& PeekCurrent(rt::Program& p) {
  return PeekBlock(p, CurrentFile(p));
}

void AdvanceCurrent(rt::Program& p) {
  AdvanceBlock(p, CurrentFile(p));
}

void ReadString(rt::Program& p, uint8_t* s, uint8_t n) {
  Block b = CurrentFile(p);
  if (!b.Has(kReadable)) ReportIoError(p, kNoReset, false, b.Address());
  if (b.Has(kFetchPending)) FetchNext(p, b);
  ReadStringFrom(p, b, s, n, 0);
}

void ResumeReadString(rt::Program& p, uint8_t* s, uint8_t n, uint8_t stored) {
  ReadStringFrom(p, CurrentFile(p), s, n, stored);
}

void WriteChar(rt::Program& p, uint8_t c, uint8_t width) {
  if (width == 0) {
    rt::RunError(p, 'W', true);
    width = 1;
  }
  Block b = WritableCurrent(p);
  PutBlanks(p, b, width - 1u);
  PutRun(p, b, &c, 1);
  b.Clear(kAtLineEnd);
}

void WriteString(rt::Program& p, const uint8_t* s, uint8_t width) {
  uint8_t length = s[0];
  if (width == 0) width = length;
  Block b = WritableCurrent(p);
  // Right-aligned in its field; a string longer than the field is cut to it.
  if (width > length) PutBlanks(p, b, width - length);
  uint8_t count = width < length ? width : length;
  PutRun(p, b, s + 1, count);
  b.Clear(kAtLineEnd);
}

void WritePadded(rt::Program& p, const uint8_t* text, uint8_t width) {
  Block b = WritableCurrent(p);
  if (width > text[0]) PutBlanks(p, b, width - text[0]);
  PutRun(p, b, text + 1, text[0]);
  b.Clear(kAtLineEnd);
}

}  // namespace textio
