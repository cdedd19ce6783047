// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pseudo-terminals for the tests: the one helper that opens them.
//
//   support::Pty terminal;              // raw: single keys, no echo, nothing translated
//   config.hostStdin = terminal.Slave();
//   terminal.Type("Y");                 // what the run reads as keys
//   std::string shown = terminal.Screen();
//
// A child process whose standard input, output and error are a pseudo-terminal:
//
//   support::PtyChild child([] { /* runs in the child */ return status; });
//   child.WaitForRawMode();            // the child switched the terminal to raw input
//   child.Send("Y");
//   std::string out = child.ReadUntil("Y");
//   int status = child.Wait();         // exit status, or 128 + signal
//   EXPECT_TRUE(child.Mode().c_lflag & ICANON);   // the terminal's mode now
//
// The child is a fork of the test process: it may build a machine and run whatever it likes,
// and its return value is its exit status. Or give it argv to exec a program.
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// A pseudo-terminal, raw unless told otherwise (then as the host sets one up, for a program
// that sets its mode itself). Both ends are closed on exec and when it goes.
class Pty {
 public:
  explicit Pty(bool raw = true);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int Master() const { return master_; }
  int Slave() const { return slave_; }
  // Types the keys: writes all of them to the master, across interruptions by signals.
  void Type(std::string_view keys);
  // Everything written to the terminal since the last look, without waiting for more.
  std::string Screen();
  // The slave end alone, once a child has it as its own.
  void CloseSlave();

 private:
  int master_ = -1;
  int slave_ = -1;
};

class PtyChild {
 public:
  explicit PtyChild(const std::function<int()>& child);
  explicit PtyChild(const std::vector<std::string>& argv);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  void Send(const std::string& keys);
  // Waits until the output holds `text` (or `timeoutMs` passed); all output so far.
  std::string ReadUntil(const std::string& text, int timeoutMs = 5000);
  // Waits until the terminal is in non-canonical mode; false on timeout.
  bool WaitForRawMode(int timeoutMs = 5000);
  // Waits for the child's end; its exit status, or 128 + the signal that ended it.
  int Wait();
  // After Wait: the signal that ended the child, 0 when it exited.
  int Signal() const { return signal_; }
  pid_t Pid() const { return pid_; }
  // Everything the child wrote so far (after Wait: all of it).
  const std::string& Output() const { return output_; }
  // The terminal's mode now.
  termios Mode() const;
  // The terminal's mode before the child started.
  const termios& InitialMode() const { return initial_; }

 private:
  void Start(const std::function<void()>& inChild);
  void Drain(int timeoutMs);

  Pty pty_{false};
  pid_t pid_ = -1;
  int status_ = -1;
  int signal_ = 0;
  termios initial_{};
  std::string output_;
};

}  // namespace support
