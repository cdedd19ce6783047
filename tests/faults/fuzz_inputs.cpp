#include "fuzz_inputs.h"

#include <cstring>
#include <memory>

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

std::string TextReadingProblem(Sandbox& s, const uint8_t* data, size_t size) {
  if (size == 0) return "";
  RunInput c{" E", "A.DIR\r\nB.DIR\r\n", "1 \\A.TXT\r\n", "2 \\B.TXT\r\n", "5\r\n", "", ""};
  (data[0] & 1 ? c.exemptions : c.first) =
      std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  return Contained(s, RunShapeProblem(s.Run(c), c.tail));
}

std::string CollectionProblem(Sandbox& s, const uint8_t* data, size_t size) {
  const RunInput c = CutCollection(data, size);
  return Contained(s, RunShapeProblem(s.Run(c), c.tail));
}

std::string ImageProblem(Sandbox& s, const uint8_t* data, size_t size) {
  std::string image(16 * 2048, '\0');
  image.append(reinterpret_cast<const char*>(data), size);
  const RunInput c{" E", "", "", "", "5\r\n", "", ""};
  const RunResult r = s.Run(c, &image);
  if (r.refused) return "";  // not an image at all: the command says so and runs nothing
  return Contained(s, RunShapeProblem(r, c.tail));
}

std::string TerminalProblem(Sandbox& s, const uint8_t* data, size_t size) {
  return Contained(s, TerminalRunShapeProblem(s.RunOnTerminal(CutCollection(data, size))));
}

}  // namespace faults
