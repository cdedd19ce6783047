// SPDX-License-Identifier: GPL-3.0-or-later
// Functions 01h, 09h, 30h and 4Ch: the console, the version and the end of a run.
#include <poll.h>

#include <cstring>
#include <optional>
#include <string>

#include "dos/run_ended.h"
#include "dos/services/machine_state.h"
#include "dos/stop_signals.h"

namespace dos {
namespace {

void ToStandardOutput(MachineState& s, const uint8_t* bytes, uint16_t count) {
  if (Handle* out = s.handles->Get(1)) (void)out->file->Write(bytes, count);
}

// The bytes of one character typed come together; a byte that has not come within this
// time is no part of the key before it.
constexpr int kFollowingByteMs = 20;

std::optional<uint8_t> ReadByte(OpenFile& in) {
  uint8_t byte = 0;
  ErrorOr<uint16_t> n = in.Read(&byte, 1);
  if (n.IsError() || n.Value() != 1) return std::nullopt;
  return byte;
}

std::optional<uint8_t> FollowingByte(OpenFile& in, int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, kFollowingByteMs) != 1 || (p.revents & POLLIN) == 0) return std::nullopt;
  return ReadByte(in);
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
// At a terminal of a UTF-8 locale a character typed is one key, its byte of the code page
// (Utf8Keys).
ErrorOr<uint16_t> DoKeyWithEcho(MachineState& s, Registers& r) {
  uint8_t key = 0;
  bool got = false;
  if (Handle* in = s.handles->Get(0)) {
    const int fd = in->file->HostDescriptor();
    const bool terminal = s.terminal.MakeRaw(fd);
    const bool utf8 = terminal && s.config.utf8Terminal;
    if (!(utf8 && s.utf8Keys.Waiting()) && !stop_signals::WaitForInput(fd)) {
      s.terminal.Restore();
      throw RunEnded::BySignal(stop_signals::Recorded());
    }
    OpenFile& file = *in->file;
    const std::optional<uint8_t> typed = utf8 ? s.utf8Keys.Next(
                                                    s.codePage, [&] { return ReadByte(file); },
                                                    [&] { return FollowingByte(file, fd); })
                                              : ReadByte(file);
    got = typed.has_value() && (terminal || *typed != 0);
    key = typed.value_or(0);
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
