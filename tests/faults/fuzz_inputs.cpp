// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_inputs.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "conversion_model.h"
#include "dos/media/unpack_folder.h"
#include "report_shape.h"
#include "support/open_descriptors.h"
#include "support/temp_dir.h"
#include "textio/file_names.h"

namespace faults {
namespace {

std::string Contained(Sandbox& s, std::string problem) {
  if (problem.empty() && !s.Contained()) return "a file outside the drives";
  return problem;
}

}  // namespace

std::string FileNameProblem(const uint8_t* data, size_t size) {
  if (size > 255) return "";
  // Exactly the string's bytes on the heap, so that a read past its end is a sanitizer report.
  std::unique_ptr<uint8_t[]> name(new uint8_t[size + 1]);
  name[0] = static_cast<uint8_t>(size);
  if (size) std::memcpy(name.get() + 1, data, size);
  const textio::ParsedName parsed = textio::ParseFileName(name.get());
  name.reset();
  if (parsed.text.Length() > textio::kMaxNameLength) return "normal form too long";
  if (!parsed.valid) return "";
  const std::string text(parsed.text.View());
  for (char ch : text)
    if (ch >= 'a' && ch <= 'z') return "lower case in the normal form [" + text + "]";
  const textio::ParsedName again = textio::ParseFileName(parsed.text.Data());
  if (!again.valid || again.text.View() != parsed.text.View())
    return "normal form [" + text + "] does not normalise to itself";
  return "";
}

namespace {

// How a run of the text-reading collection must end, as the conversion model works it out:
// the exemptions first, then each catalogue; on the terminal every question answered yes.
std::string DiffersFromModel(Sandbox& s, const RunInput& c, const RunResult& r, bool terminal) {
  const ExemptionsResult e = ModelExemptions(c.exemptions, terminal);
  ModelResult first, second;
  if (!e.failed) first = ModelConversion(c.first, "E:A.DIR", 'E', e.exempt, terminal);
  if (!e.failed && !first.failed)
    second = ModelConversion(c.second, "E:B.DIR", 'E', e.exempt, terminal);
  const bool failed = e.failed || first.failed || second.failed;
  const std::string mode = terminal ? " on the terminal" : "";
  const std::optional<std::string> copyA = s.Copy("A.DIR"), copyB = s.Copy("B.DIR");
  if (copyA != (e.failed ? std::nullopt : std::optional(first.copy)))
    return "copy" + mode + " [" + copyA.value_or("<none>") + "], worked out [" + first.copy + "]";
  if (copyB != (e.failed || first.failed ? std::nullopt : std::optional(second.copy)))
    return "second copy" + mode + " [" + copyB.value_or("<none>") + "], worked out [" +
           second.copy + "]";
  if (r.status != (failed ? 255 : 0))
    return "status " + std::to_string(r.status) + mode + ", worked out " +
           (failed ? "a failure" : "0");
  // The reports: each continued failure, then the fatal one.
  std::string letters = e.continued + first.continued + second.continued;
  const size_t questions = letters.size();
  const ModelResult last = e.failed       ? ModelResult{"", true, e.letter, e.ioCode, e.name, ""}
                           : first.failed ? first
                                          : second;
  if (failed) letters.push_back(last.letter);
  const ParseResult p = ParseReports(r.err, terminal);
  std::string got;
  for (const Report& report : p.reports) got.push_back(report.letter);
  if (!p.ok() || got != letters)
    return "reports" + mode + " [" + r.err + "], worked out " + letters;
  for (size_t i = 0; i < questions; ++i)
    if (!p.reports[i].continued) return "report " + std::to_string(i) + " not continued" + mode;
  if (failed && (p.reports.back().continued || p.reports.back().ioCode != last.ioCode ||
                 p.reports.back().name != last.name))
    return "last report" + mode + " [" + r.err + "], worked out " + std::to_string(last.ioCode) +
           " " + last.name;
  if (terminal && r.out != std::string(questions, 'Y'))
    return "echoed keys [" + r.out + "] for " + std::to_string(questions) + " questions";
  return "";
}

}  // namespace

std::string TextReadingProblem(Sandbox& s, const uint8_t* data, size_t size) {
  if (size == 0) return "";
  RunInput c{" E", "A.DIR\r\nB.DIR\r\n", "1 \\A.TXT\r\n", "2 \\B.TXT\r\n", "5\r\n", "", ""};
  (data[0] & 1 ? c.exemptions : c.first) =
      std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  const RunResult r = s.Run(c);
  std::string problem = Contained(s, RunShapeProblem(r, c.tail));
  if (problem.empty()) problem = DiffersFromModel(s, c, r, false);
  if (!problem.empty()) return problem;
  // Again on a terminal that answers yes to every question (while keys last).
  c.keys = std::string(256, 'Y');
  const RunResult t = s.RunOnTerminal(c);
  problem = Contained(s, TerminalRunShapeProblem(t));
  if (!problem.empty() || t.status == 130) return problem;
  return DiffersFromModel(s, c, t, true);
}

std::string CollectionProblem(Sandbox& s, const uint8_t* data, size_t size) {
  const RunInput c = CutCollection(data, size);
  return Contained(s, RunShapeProblem(s.Run(c), c.tail));
}

std::string ImageProblem(Sandbox& s, const uint8_t* data, size_t size) {
  const std::string kSystemArea(16 * 2048, '\0');
  const std::string input(reinterpret_cast<const char*>(data), size);
  DiscInput disc;
  const bool cue = input.rfind("#cue\n", 0) == 0, toc = input.rfind("#toc\n", 0) == 0;
  if (cue || toc) {
    // A sheet up to the first NUL byte, and after it the data file it may name, which like an
    // image has the system area in front.
    const size_t end = input.find('\0', 5);
    disc.name = cue ? "IMAGE.CUE" : "IMAGE.TOC";
    disc.bytes = input.substr(5, end == std::string::npos ? std::string::npos : end - 5);
    if (end != std::string::npos) disc.dataFile = kSystemArea + input.substr(end + 1);
  } else {
    disc.bytes = kSystemArea + input;
  }
  const RunInput c{" E", "", "", "", "5\r\n", "", ""};
  const RunResult r = s.Run(c, &disc);
  if (r.refused) return "";  // not an image at all: the command says so and runs nothing
  return Contained(s, RunShapeProblem(r, c.tail));
}

namespace {

// A disc of more than the fuzzer's inputs, holes aside, up to 256 MiB.
std::vector<Piece> PiecesOf(std::string_view in) {
  const auto byte = [&](size_t i) { return size_t{static_cast<uint8_t>(in[i])}; };
  std::vector<Piece> pieces;
  while (in.size() >= 6) {
    const uint64_t at = (byte(0) | byte(1) << 8 | byte(2) << 16 | (byte(3) & 0x0F) << 24);
    const size_t length = byte(4) | byte(5) << 8;
    pieces.push_back({at, std::string(in.substr(6, length))});
    in.remove_prefix(std::min(in.size(), 6 + length));
  }
  return pieces;
}

constexpr uint64_t kUnpackRoom = uint64_t{32} << 20;

// An archive of a few kilobytes may stand for gigabytes of image: the folder's room is that of
// a small file system, so that such an archive is refused for want of room, not unpacked.
uint64_t UnpackRoom(int fd) {
  struct stat st {};
  const uint64_t held = fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return held < kUnpackRoom ? kUnpackRoom - held : 0;
}

// What a run left open, in a word.
std::string LeftOpen(const std::map<std::string, std::string>& before) {
  for (const auto& [fd, what] : support::OpenDescriptors()) {
    const auto was = before.find(fd);
    if (was == before.end() || was->second != what)
      return "descriptor " + fd + " left open on " + what;
  }
  return "";
}

// TMPDIR is the unpack folder for the length of one run.
class UnpackingInto {
 public:
  explicit UnpackingInto(const std::string& folder) {
    const char* was = std::getenv("TMPDIR");
    if (was != nullptr) was_ = was;
    setenv("TMPDIR", folder.c_str(), 1);
    dos::SetRoomProbe(UnpackRoom);
  }
  ~UnpackingInto() {
    dos::SetRoomProbe(nullptr);
    if (was_)
      setenv("TMPDIR", was_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  UnpackingInto(const UnpackingInto&) = delete;
  UnpackingInto& operator=(const UnpackingInto&) = delete;

 private:
  std::optional<std::string> was_;
};

}  // namespace

std::string MediaProblem(Sandbox& s, const uint8_t* data, size_t size) {
  if (size == 0) return "";
  static const support::TempDir folder("unpack", support::kInMemory);
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  DiscInput disc;
  disc.failingRead = 2000;
  switch (data[0] % 4) {
    case 0:
      disc.pieces = PiecesOf(input);
      break;
    case 1:
      disc.bytes = input;
      break;
    default: {
      const size_t end = std::min(input.find('\0'), input.size());
      disc.name = data[0] % 4 == 2 ? "IMAGE.CUE" : "IMAGE.TOC";
      disc.bytes = input.substr(0, end);
      disc.dataPieces = PiecesOf(input.substr(std::min(end + 1, input.size())));
    }
  }
  const RunInput c{" E", "", "", "", "5\r\n", "", ""};
  const auto descriptors = support::OpenDescriptors();
  RunResult r;
  {
    const UnpackingInto unpacking(folder.Path());
    r = s.Run(c, &disc);
  }
  if (std::string open = LeftOpen(descriptors); !open.empty()) return open;
  if (!std::filesystem::is_empty(folder.Path())) return "a file left in TMPDIR";
  if (r.refused) return "";
  return Contained(s, RunShapeProblem(r, c.tail));
}

std::string TerminalProblem(Sandbox& s, const uint8_t* data, size_t size) {
  return Contained(s, TerminalRunShapeProblem(s.RunOnTerminal(CutCollection(data, size))));
}

}  // namespace faults
