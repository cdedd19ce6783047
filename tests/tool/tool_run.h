// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole runs of the catalogue tool in the test process: a scratch directory holding the
// current directory (drive C) and the medium (drive E), the standard files captured, and
// optionally a pseudo-terminal that answers the question.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dos/machine.h"
#include "dos/machine_config.h"
#include "support/pty.h"
#include "support/temp_dir.h"
#include "tool/catconv.h"

namespace tool_test {

using support::ReadHostFile;

inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Outcome {
  int status = -1;
  std::string out;  // standard output, or what the terminal showed
  std::string err;  // the standard error handle
};

using Files = std::map<std::string, std::string>;  // host path (with /) to bytes

class Workspace {
 public:
  Workspace() {
    std::filesystem::create_directory(Current());
    std::filesystem::create_directory(Medium());
  }

  std::filesystem::path Current() const { return root() / "c"; }
  std::filesystem::path Medium() const { return root() / "e"; }

  void OnMedium(const Files& files) const {
    for (const auto& [name, bytes] : files) support::WriteHostFile(Medium() / name, bytes);
  }
  void InCurrent(const Files& files) const {
    for (const auto& [name, bytes] : files) support::WriteHostFile(Current() / name, bytes);
  }
  // The files of the current directory other than malvorin.dat, with their bytes.
  Files Copies() const {
    Files found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Current())) {
      if (!e.is_regular_file()) continue;
      std::string name = std::filesystem::relative(e.path(), Current()).string();
      if (name != "malvorin.dat") found[name] = ReadHostFile(e.path());
    }
    return found;
  }

  // answers: when given, standard input and output are a terminal on which they are typed.
  Outcome Run(const std::string& tail, std::optional<std::string> answers = std::nullopt,
              const std::function<void(dos::MachineConfig&)>& configure = {}) const {
    std::filesystem::path outPath = root() / "stdout", errPath = root() / "stderr";
    std::optional<support::Pty> terminal;
    int in = -1, out = -1;
    if (answers) {
      terminal.emplace();
      terminal->Type(*answers);
      in = dup(terminal->Slave());
      out = dup(terminal->Slave());
    } else {
      in = open("/dev/null", O_RDONLY);
      out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    dos::MachineConfig config;
    config.currentDirectory = Current().string();
    config.drives['E'] = Medium().string();
    config.commandTail = tail;
    config.hostStdin = in;
    config.hostStdout = out;
    config.hostStderr = err;
    if (configure) configure(config);

    Outcome o;
    {
      dos::Machine machine(config);
      o.status = tool::RunProgram(machine);
    }
    close(in);
    close(out);
    close(err);
    o.out = terminal ? terminal->Screen() : ReadHostFile(outPath);
    o.err = ReadHostFile(errPath);
    return o;
  }

 private:
  std::filesystem::path root() const { return dir_.Path(); }

  support::TempDir dir_{"tool"};
};

// The report line of a letter, up to the location's first digit: the unit of the source file
// of the calling routine (2 main routine, 3 exemptions, 4 conversion).
inline std::string ReportStart(char letter, char unit) {
  return std::string("\r\nError ") + letter + " at address " + unit;
}

// The report text with the last four digits of every location masked: they count source lines,
// which move with every edit.
inline std::string MaskLocations(std::string text) {
  const std::string key = " at address ";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    size_t digits = at + key.size() + 1;
    if (digits + 4 <= text.size()) text.replace(digits, 4, "____");
  }
  return text;
}

}  // namespace tool_test
