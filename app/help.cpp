// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <string>
#include <string_view>

#include "app/option_table.h"
#include "app/options.h"
#include "dos/media/media_kinds.h"

namespace app {
namespace {

constexpr const char* kBefore = R"HELP(Usage: catconv [OPTION]... [--] [WORD]...
Runs the DOS catalogue converter: copies here each catalogue that the list DIR
of a drive names, that drive's letter put before each path but those of the
entries ./malvorin.dat lists. The WORDs are the program's command line,
normally that drive's letter. Example: catconv --drive E=/media/cdrom E

A drive is a directory or a CD, read-only and unmounted:
)HELP";

constexpr const char* kAfterMedia = R"HELP(
Options:
)HELP";

constexpr const char* kAfter = R"HELP(
Exit status: the program's return code (0 after a normal run, 255 after a
fatal error); 130 after Ctrl-C or the input's end at a key; 3 when the trace
was cut; 2 for a mistake in the options or an unreadable drive; 1 when --list
or --each meets what fails; a stop signal ends it by that same signal.

Drives and names, media, signals, the trace and --fail in full: man catconv.
)HELP";

// The column at which the options' descriptions begin, and the width they are wrapped to.
constexpr size_t kDescriptionColumn = 22;
constexpr size_t kWidth = 78;

// `text` wrapped to kWidth after `line`, which it fills to `column`; the lines after it indented
// by `column`.
std::string Wrapped(std::string line, size_t column, std::string_view text) {
  std::string out;
  line.resize(std::max(line.size(), column), ' ');
  bool lineEmpty = true;
  while (!text.empty()) {
    const size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    if (!lineEmpty && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line = std::string(column, ' ');
      lineEmpty = true;
    }
    if (!lineEmpty) line += ' ';
    line += word;
    lineEmpty = false;
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  return out + line + "\n";
}

// One option's entry: its name (and value) at the left, its description wrapped beside it, or
// below it when the name leaves no room.
std::string Entry(const std::string& left, std::string_view text) {
  const std::string name = "  " + left;
  if (name.size() + 2 > kDescriptionColumn)
    return name + "\n" + Wrapped("", kDescriptionColumn, text);
  return Wrapped(name, kDescriptionColumn, text);
}

// How the help calls each kind of medium; kinds called alike are listed together.
std::string_view Called(dos::MediumKind kind) {
  switch (kind) {
    case dos::MediumKind::kSectors:
      return "an image";
    case dos::MediumKind::kNero:
      return "Nero's";
    case dos::MediumKind::kCueSheet:
    case dos::MediumKind::kTocSheet:
    case dos::MediumKind::kCompanionSheet:
      return "a sheet with its files";
    case dos::MediumKind::kArchive:
    case dos::MediumKind::kCompressed:
      return "an archive or compressed file of one";
  }
  return "";
}

// The media a drive can be, from the table of their endings.
std::string Media() {
  std::string text;
  std::string_view group;
  for (const dos::MediumEnding& m : dos::MediumEndings()) {
    if (Called(m.kind) != group) {
      text += std::string(group.empty() ? "" : "), ") + std::string(Called(m.kind)) + " (";
      group = Called(m.kind);
    } else {
      text += " ";
    }
    text += m.ending;
  }
  return Wrapped("  ", 2, text + "), a CD drive (/dev/sr0).");
}

}  // namespace

std::string HelpText() {
  std::string help = kBefore + Media() + kAfterMedia;
  for (const OptionRow& o : Options()) {
    std::string left = std::string("--") + o.name;
    if (o.shortName != 0) left = std::string("-") + o.shortName + ", " + left;
    if (o.value != nullptr) left += std::string(" ") + o.value;
    help += Entry(left, o.help);
  }
  help += Entry("--", "end of options: everything after it is a WORD");
  return help + kAfter;
}

}  // namespace app
