// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "collection.h"
#include "dos/machine.h"
#include "report_shape.h"
#include "support/pty.h"
#include "tool/catconv.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

// A name that escaped its drive by up to this many levels lands inside the sandbox (deeper
// would cost every run more in host path lookups; the layer's own tests cover the rest).
constexpr int kLevels = 8;

[[noreturn]] void Fail(const std::string& why) {
  throw std::runtime_error(why);
}

int Reopen(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot open " + path);
  return fd;
}

bool HoldsOnly(const std::string& dir, std::initializer_list<std::string_view> names) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    bool known = false;
    for (std::string_view name : names) known |= e.path().filename() == name;
    if (!known) return false;
    ++n;
  }
  return n == names.size();
}

// Removes from dir whatever the last run left beside the files the next one rewrites.
void Clean(const std::string& dir, std::initializer_list<std::string_view> kept) {
  std::vector<fs::path> extra;
  for (const auto& e : fs::directory_iterator(dir)) {
    bool keep = false;
    for (std::string_view name : kept) keep |= e.path().filename() == name && e.is_regular_file();
    if (!keep) extra.push_back(e.path());
  }
  for (const fs::path& p : extra) fs::remove_all(p);
}

void WriteWithPieces(const std::string& path, const std::string& bytes,
                     const std::vector<Piece>& pieces) {
  WriteHostFile(path, bytes);
  if (pieces.empty()) return;
  const int fd = Reopen(path, O_WRONLY);
  for (const Piece& piece : pieces) {
    if (pwrite(fd, piece.bytes.data(), piece.bytes.size(), static_cast<off_t>(piece.at)) !=
        static_cast<ssize_t>(piece.bytes.size()))
      Fail("cannot write " + path);
  }
  ::close(fd);
}

}  // namespace

// The runs write and remove files many thousand times a second: memory is the place for that.
Sandbox::Sandbox() : dir_("fuzz", support::kInMemory), root_(dir_.Path()) {
  deepest_ = root_;
  for (int i = 0; i < kLevels; ++i) deepest_ += "/d";
  fs::create_directories(deepest_ + "/medium");
  fs::create_directories(deepest_ + "/current");
  for (const char* file : {"/stdin", "/stdout", "/stderr"}) WriteHostFile(root_ + file, "");
}

Sandbox::~Sandbox() = default;

dos::MachineConfig Sandbox::Prepare(const RunInput& c, const DiscInput* disc) {
  const std::string medium = deepest_ + "/medium", current = deepest_ + "/current";
  Clean(medium, {"DIR", "A.DIR", "b.dir"});
  Clean(current, {"malvorin.dat"});
  WriteHostFile(medium + "/DIR", c.list);
  WriteHostFile(medium + "/A.DIR", c.first);
  WriteHostFile(medium + "/b.dir", c.second);
  WriteHostFile(current + "/malvorin.dat", c.exemptions);
  dos::MachineConfig config;
  config.drives['C'] = current;
  config.drives['E'] = medium;
  if (disc) {
    WriteWithPieces(medium + "/" + disc->name, disc->bytes, disc->pieces);
    WriteWithPieces(medium + "/D.BIN", disc->dataFile, disc->dataPieces);
    config.drives['E'] = medium + "/" + disc->name;
    if (disc->failingRead != 0) {
      dos::FailRule rule;
      rule.function = 0x3F;
      rule.nth = disc->failingRead;
      rule.code = 30;
      config.failures.push_back(rule);
    }
  }
  config.commandTail = c.tail.substr(0, dos::kMaxCommandTail);
  static constexpr uint8_t kFailing[] = {0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x42, 0x48, 0x4A};
  for (size_t i = 0; i + 3 <= c.faults.size() && i < 3 * 8; i += 3) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(c.faults[i + k]); };
    if (b(0) & 0x80) {
      config.freeBytes['C'] = b(1) * 256u + b(2);
    } else {
      dos::FailRule rule;
      rule.function = kFailing[b(0) & 7];
      rule.nth = 1u + b(1);
      rule.code = static_cast<uint16_t>(1 + b(2) % 36);
      config.failures.push_back(rule);
    }
  }
  config.hostStderr = Reopen(root_ + "/stderr", O_WRONLY | O_CREAT | O_TRUNC);
  return config;
}

void Sandbox::Execute(const dos::MachineConfig& config, RunResult& r) {
  for (const dos::FailRule& rule : config.failures) r.writesFail |= rule.function == 0x40;
  std::unique_ptr<dos::Machine> machine;
  try {
    machine = std::make_unique<dos::Machine>(config);
  } catch (const std::invalid_argument&) {
    // The command refuses such a drive with a usage error before anything runs.
    r.refused = true;
  }
  if (machine) r.status = tool::RunProgram(*machine);
  // A stop signal that ended the run is the fuzzer's to act on, as it would be the command's.
  if (machine && machine->EndingSignal() != 0) ::raise(machine->EndingSignal());
  machine.reset();
  ::close(config.hostStderr);
  r.err = ReadHostFile(root_ + "/stderr");
}

RunResult Sandbox::Run(const RunInput& c, const DiscInput* disc) {
  dos::MachineConfig config = Prepare(c, disc);
  WriteHostFile(root_ + "/stdin", "");
  config.hostStdin = Reopen(root_ + "/stdin", O_RDONLY);
  config.hostStdout = Reopen(root_ + "/stdout", O_WRONLY | O_CREAT | O_TRUNC);
  RunResult r;
  Execute(config, r);
  ::close(config.hostStdin);
  ::close(config.hostStdout);
  r.out = ReadHostFile(root_ + "/stdout");
  return r;
}

RunResult Sandbox::RunOnTerminal(const RunInput& c) {
  dos::MachineConfig config = Prepare(c, nullptr);
  // The fuzzer's timer signal may interrupt the typing, or cut a write short.
  support::Pty terminal;
  terminal.Type(c.keys.substr(0, 256) + "\x03");
  config.hostStdin = terminal.Slave();
  config.hostStdout = terminal.Slave();
  RunResult r;
  Execute(config, r);
  r.out = terminal.Screen();
  return r;
}

std::optional<std::string> Sandbox::Copy(const std::string& name) const {
  const std::string path = deepest_ + "/current/" + name;
  if (!HostFileExists(path)) return std::nullopt;
  return ReadHostFile(path);
}

bool Sandbox::Contained() const {
  std::string dir = root_;
  if (!HoldsOnly(dir, {"d", "stdin", "stdout", "stderr"})) return false;
  for (int i = 1; i < kLevels; ++i) {
    dir += "/d";
    if (!HoldsOnly(dir, {"d"})) return false;
  }
  return HoldsOnly(deepest_, {"medium", "current"});
}

RunInput CutCollection(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string* parts[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  RunInput c;
  parts[0] = &c.tail;
  parts[1] = &c.list;
  parts[2] = &c.first;
  parts[3] = &c.second;
  parts[4] = &c.exemptions;
  parts[5] = &c.keys;
  parts[6] = &c.faults;
  constexpr std::string_view kCut = "\n==\n";
  for (std::string* part : parts) {
    size_t at = in.find(kCut);
    *part = std::string(in.substr(0, at));
    if (at == std::string_view::npos) break;
    in.remove_prefix(at + kCut.size());
  }
  return c;
}

std::string RunShapeProblem(const RunResult& r, const std::string& tail) {
  if (r.status != 0 && r.status != 255) return "exit status " + std::to_string(r.status);
  if (r.writesFail) return "";
  if ((r.status == 0) != r.err.empty())
    return "status " + std::to_string(r.status) + " with standard error [" + r.err + "]";
  ParseResult p = ParseReports(r.err);
  if (!p.ok()) return "malformed report: " + p.error + " [" + r.err + "]";
  // Which letters beyond the 80th of a long tail count is the program's choice: only the order
  // is checked, and that no line is anything else.
  std::string ignored;
  bool first = true;
  for (char ch : tail.substr(0, dos::kMaxCommandTail)) {
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) continue;
    if (!first) ignored += "Character ignored: " + std::string(1, ch) + "\r\n";
    first = false;
  }
  if (ignored.compare(0, r.out.size(), r.out) != 0 ||
      (!r.out.empty() && r.out.substr(r.out.size() - 2) != "\r\n"))
    return "standard output [" + r.out + "] for the tail [" + tail + "]";
  return "";
}

std::string TerminalRunShapeProblem(const RunResult& r) {
  if (r.status != 0 && r.status != 255 && r.status != 130)
    return "exit status " + std::to_string(r.status);
  if (r.writesFail) return "";
  ParseResult p = ParseReports(r.err, true);
  if (!p.ok()) return "malformed report: " + p.error + " [" + r.err + "]";
  // The last question was answered no, or broken off.
  const bool open = !p.reports.empty() && p.reports.back().asked && !p.reports.back().continued;
  const bool broken = r.out.size() >= 4 && r.out.compare(r.out.size() - 4, 4, "^C\r\n") == 0;
  if (r.status == 130 && !(open && broken))
    return "a break but not at the question [" + r.err + "] [" + r.out + "]";
  if (r.status == 0 && (p.reports.empty() ? false : !p.reports.back().continued))
    return "status 0 after a report that was not continued [" + r.err + "]";
  return "";
}

}  // namespace faults
