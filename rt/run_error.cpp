// SPDX-License-Identifier: GPL-3.0-or-later
// The one report routine, the Continue question and the DOS call wrapper of the file layer.
#include <cstring>

#include "rt/data_segment.h"
#include "rt/runtime.h"

namespace rt {
namespace {

constexpr uint8_t kCR = 13, kLF = 10, kBS = 8;
constexpr std::string_view kQuestion = "Continue ? (Y/N) ";

// Reports and the question go straight to handle 2 with function 40h, apart from the file
// layer; their results are not looked at, so a report can never raise another.
void WriteToErrorHandle(Program& p, uint16_t offset, uint16_t count) {
  dos::Registers r;
  r.ax = 0x4000;
  r.bx = 2;
  r.cx = count;
  r.ds = p.dataSegment;
  r.dx = offset;
  p.machine.Interrupt21(r);
}

uint8_t ReadKeyWithEcho(Program& p) {
  dos::Registers r;
  r.ax = 0x0100;
  p.machine.Interrupt21(r);
  return r.al();
}

char HexDigit(uint32_t v) {
  return "0123456789ABCDEF"[v & 0xF];
}

}  // namespace

bool AskContinue(Program& p) {
  uint8_t* out = p.memory.At(p.Data(data::kReportBuffer));
  std::memcpy(out, kQuestion.data(), kQuestion.size());
  WriteToErrorHandle(p, data::kReportBuffer, static_cast<uint16_t>(kQuestion.size()));
  uint8_t* erase = p.memory.At(p.Data(data::kKeyBuffer));
  for (;;) {
    uint8_t key = ReadKeyWithEcho(p);
    if (key == 'Y' || key == 'y') return true;
    if (key == 'N' || key == 'n') return false;
    // Control keys are echoed by DOS as they are; only a printable wrong key is erased.
    if (key < 32) continue;
    erase[0] = kBS;
    erase[1] = ' ';
    erase[2] = kBS;
    WriteToErrorHandle(p, data::kKeyBuffer, 3);
  }
}

void RunError(Program& p, char letter, bool continuable, std::string_view message) {
  uint8_t* out = p.memory.At(p.Data(data::kReportBuffer));
  size_t n = 0;
  if (!message.empty()) {
    if (message.size() > 255) message = message.substr(0, 255);
    out[n++] = kCR;
    out[n++] = kLF;
    // The message may lie in the report buffer's upper part; memmove keeps that safe.
    std::memmove(out + n, message.data(), message.size());
    n += message.size();
  }
  constexpr std::string_view kError = "Error ", kAt = " at address ";
  out[n++] = kCR;
  out[n++] = kLF;
  std::memcpy(out + n, kError.data(), kError.size());
  n += kError.size();
  out[n++] = static_cast<uint8_t>(letter);
  std::memcpy(out + n, kAt.data(), kAt.size());
  n += kAt.size();
  for (int shift = 16; shift >= 0; shift -= 4) {
    out[n++] = static_cast<uint8_t>(HexDigit(p.CallerLocation >> shift));
  }
  out[n++] = kCR;
  out[n++] = kLF;
  WriteToErrorHandle(p, data::kReportBuffer, static_cast<uint16_t>(n));

  if (continuable && !p.NoContinueQuestion && AskContinue(p)) {
    uint8_t* lineEnd = p.memory.At(p.Data(data::kKeyBuffer));
    lineEnd[0] = kCR;
    lineEnd[1] = kLF;
    WriteToErrorHandle(p, data::kKeyBuffer, 2);
    return;
  }
  // The fatal end: termination runs at once, on top of the interrupted routines, which are
  // never resumed.
  p.ExitCode = 255;
  Terminate(p);
}

void RaiseMissingRoutine(Program& p) {
  RunError(p, 'M', true, "Missing routine called");
}

}  // namespace rt
