// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole runs of the system in the test process: start-up, InitSystem, a test body, and
// termination, on a machine whose drive C is a scratch directory and whose standard handles
// are host files, pipes, /dev/null or a pseudo-terminal. Header-only, so that only the tests
// that link the system include it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/machine.h"
#include "dos/machine_config.h"
#include "rt/data_segment.h"
#include "rt/frame.h"
#include "rt/program.h"
#include "rt/runtime.h"
#include "support/pty.h"
#include "support/temp_dir.h"
#include "textio/files.h"

namespace system_test {

using support::ReadHostFile;
using support::WriteHostFile;

// The lines of a --trace file that start with the given AX value ("3F00").
inline std::vector<std::string> TraceLines(const std::string& trace, std::string_view ax) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < trace.size()) {
    size_t end = trace.find('\n', at);
    if (end == std::string::npos) end = trace.size();
    std::string line = trace.substr(at, end - at);
    if (line.compare(0, ax.size(), ax) == 0) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// A pseudo-terminal in raw mode: keys typed are what DOS function 01h reads, and what the run
// writes to the terminal is its Screen().
using support::Pty;

enum class Stdio { kDevNull, kFile, kPipe };

struct Options {
  Stdio in = Stdio::kDevNull;  // a character device
  Stdio out = Stdio::kFile;    // a file: continuable failures are fatal without a question
  std::string input;           // the bytes of a kFile or kPipe standard input
  Pty* terminal = nullptr;     // when given: standard input is this terminal, and so is
  bool terminalOutput = true;  // standard output unless this is false (then `out` says)
  bool processStdio = false;   // handles 0, 1 and 2 are the test process's own (a child's)
  std::function<void(dos::MachineConfig&)> configure;
  std::function<void(dos::EntryState&)> entry;  // changes to what DOS hands to start-up
};

inline Options Configured(std::function<void(dos::MachineConfig&)> configure) {
  Options o;
  o.configure = std::move(configure);
  return o;
}

struct Outcome {
  int status = -1;
  std::string out;    // host standard output (empty when it was a terminal)
  std::string err;    // host standard error
  std::string trace;  // one line per DOS call
};

class Scratch {
 public:
  Scratch() { std::filesystem::create_directory(Drive()); }

  std::filesystem::path Drive() const { return root() / "c"; }
  std::filesystem::path File(const std::string& name) const { return Drive() / name; }
  void Write(const std::string& name, std::string_view bytes) const {
    WriteHostFile(File(name), bytes);
  }
  std::string Read(const std::string& name) const { return ReadHostFile(File(name)); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

  // Runs body after InitSystem; the run ends as every run does, through termination.
  Outcome Run(const std::function<void(rt::Program&)>& body, const Options& o = {}) const {
    std::filesystem::path outPath = root() / "stdout", errPath = root() / "stderr",
                          inPath = root() / "stdin", tracePath = root() / "trace";
    int in = -1, out = -1;
    if (o.processStdio) {
      in = dup(0);
    } else if (o.terminal) {
      in = dup(o.terminal->Slave());
    } else if (o.in == Stdio::kDevNull) {
      in = open("/dev/null", O_RDONLY);
    } else if (o.in == Stdio::kFile) {
      WriteHostFile(inPath, o.input);
      in = open(inPath.c_str(), O_RDONLY);
    } else {
      int fds[2];
      if (pipe(fds) != 0) std::abort();
      if (write(fds[1], o.input.data(), o.input.size()) < 0) std::abort();
      close(fds[1]);
      in = fds[0];
    }
    const bool outToTerminal = o.terminal && o.terminalOutput;
    if (o.processStdio) {
      out = dup(1);
    } else if (outToTerminal) {
      out = dup(o.terminal->Slave());
    } else if (o.out == Stdio::kDevNull) {
      out = open("/dev/null", O_WRONLY);
    } else if (o.out == Stdio::kFile) {
      out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
      int fds[2];
      if (pipe(fds) != 0) std::abort();
      pipeRead_ = fds[0];
      out = fds[1];
    }
    int err = o.processStdio ? dup(2) : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    dos::MachineConfig config;
    config.currentDirectory = Drive().string();
    config.drives['C'] = Drive().string();
    config.hostStdin = in;
    config.hostStdout = out;
    config.hostStderr = err;
    config.tracePath = tracePath.string();
    if (o.configure) o.configure(config);

    Outcome result;
    {
      dos::Machine machine(config);
      rt::Program p(machine, textio::kFileLayer);
      result.status = machine.Run(rt::data::kImage, [&](const dos::EntryState& given) {
        dos::EntryState entry = given;
        if (o.entry) o.entry(entry);
        rt::StartUp(p, entry, [&] {
          rt::InitSystem(p.At());
          body(p);
        });
      });
    }
    close(in);
    close(out);
    close(err);
    if (pipeRead_ >= 0) {
      char buf[4096];
      for (ssize_t n; (n = read(pipeRead_, buf, sizeof buf)) > 0;) {
        result.out.append(buf, static_cast<size_t>(n));
      }
      close(pipeRead_);
      pipeRead_ = -1;
    } else if (!o.processStdio && !outToTerminal && o.out == Stdio::kFile) {
      result.out = ReadHostFile(outPath);
    }
    result.err = ReadHostFile(errPath);
    result.trace = ReadHostFile(tracePath);
    return result;
  }

 private:
  std::filesystem::path root() const { return dir_.Path(); }

  support::TempDir dir_{"system"};
  mutable int pipeRead_ = -1;
};

// Binds a name to a file variable the way name binding does, without its checks: the block,
// then the name on the heap.
inline textio::Block Bind(rt::Program& p, textio::FileVar f, std::string_view name,
                          uint16_t recordSize = 0) {
  textio::Attached a = textio::AttachBlock(p, f, recordSize);
  textio::StoreName(p, a.block, reinterpret_cast<const uint8_t*>(name.data()),
                    static_cast<uint16_t>(name.size()));
  return a.block;
}

inline textio::Block BlockAt(rt::Program& p, textio::FileVar f) {
  return textio::Block(p.memory, p.memory.ReadFar(f.slot));
}

// The fixed report line for a letter, with the location the body set.
inline std::string ReportLine(char letter, std::string_view location) {
  return std::string("\r\nError ") + letter + " at address " + std::string(location) + "\r\n";
}

}  // namespace system_test
