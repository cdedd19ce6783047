// SPDX-License-Identifier: GPL-3.0-or-later
// Functions 01h, 09h, 30h and 4Ch: the console, the version and the end of a run.
#include <cstring>
#include <string>

#include "dos/run_ended.h"
#include "dos/services/machine_state.h"
#include "dos/stop_signals.h"

namespace dos {
namespace {

void ToStandardOutput(MachineState& s, const uint8_t* bytes, uint16_t count) {
  if (Handle* out = s.handles->Get(1)) (void)out->file->Write(bytes, count);
}

// A key typed at a UTF-8 terminal as a character of several bytes, `lead` the first: its byte
// of the code page, or one that answers no question (a question mark) when the code page
// lacks it or the bytes make no character.
uint8_t KeyOfCharacter(MachineState& s, OpenFile& in, uint8_t lead) {
  constexpr uint8_t kNoAnswer = '?';
  std::string bytes(1, static_cast<char>(lead));
  const size_t length = Utf8Length(lead);
  if (length < 2) return kNoAnswer;
  while (bytes.size() < length) {
    uint8_t next = 0;
    ErrorOr<uint16_t> n = in.Read(&next, 1);
    if (n.IsError() || n.Value() != 1) return kNoAnswer;
    bytes += static_cast<char>(next);
  }
  size_t at = 0;
  const std::optional<char32_t> c = NextUtf8(bytes, &at);
  if (!c || at != bytes.size()) return kNoAnswer;
  return s.codePage.ByteOf(*c).value_or(kNoAnswer);
}

}  // namespace

// One key from handle 0, echoed to handle 1. Ctrl-C, or no key at all because the input has
// ended, is DOS's break: "^C" CR LF, and the run ends here. DOS's own return code for a break
// would be 0; the host must not take an interrupted run for a good one, so the status is 130.
// A stop signal during the wait ends the run there, with no key taken.
//
// A NUL byte from an input that is not a terminal ends the wait as the end of the input does:
// no key was pressed, and a device that gives nothing but NUL bytes (/dev/zero) would
// otherwise have the program, which reads past keys below 32, ask for keys for ever.
//
// At a terminal of a UTF-8 locale a character typed is one key, its byte of the code page.
ErrorOr<uint16_t> DoKeyWithEcho(MachineState& s, Registers& r) {
  uint8_t key = 0;
  bool got = false;
  if (Handle* in = s.handles->Get(0)) {
    const int fd = in->file->HostDescriptor();
    const bool terminal = s.terminal.MakeRaw(fd);
    if (!stop_signals::WaitForInput(fd)) {
      s.terminal.Restore();
      throw RunEnded::BySignal(stop_signals::Recorded());
    }
    ErrorOr<uint16_t> n = in->file->Read(&key, 1);
    got = !n.IsError() && n.Value() == 1 && (terminal || key != 0);
    if (got && key >= 0x80 && terminal && s.config.utf8Terminal) {
      key = KeyOfCharacter(s, *in->file, key);
    }
    s.terminal.Restore();
  }
  if (!got || key == 0x03) {
    static constexpr uint8_t kBreak[] = {'^', 'C', '\r', '\n'};
    ToStandardOutput(s, kBreak, sizeof kBreak);
    throw RunEnded{130};
  }
  ToStandardOutput(s, &key, 1);
  return static_cast<uint16_t>((r.ax & 0xFF00) | key);
}

ErrorOr<uint16_t> DoWriteString(MachineState& s, Registers& r) {
  const uint8_t* text = s.memory.At({r.dx, r.ds});
  const void* end = std::memchr(text, '$', 0xFFFF);
  const auto count = static_cast<uint16_t>(end ? static_cast<const uint8_t*>(end) - text : 0xFFFF);
  ToStandardOutput(s, text, count);
  return static_cast<uint16_t>((r.ax & 0xFF00) | '$');
}

ErrorOr<uint16_t> DoVersion(MachineState& s, Registers& r) {
  r.bx = 0;
  r.cx = 0;
  return static_cast<uint16_t>(s.config.dosMajor | (s.config.dosMinor << 8));
}

ErrorOr<uint16_t> DoExit(MachineState&, Registers& r) {
  throw RunEnded{r.al()};
}

}  // namespace dos
