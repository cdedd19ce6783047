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

Runs the DOS catalogue converter on this machine. The WORDs are what a DOS user
would type after the program's name: normally one drive letter, the drive that
holds the collection, e.g. "catconv --drive E=/media/cdrom E".

A run needs the collection's list file DIR at the top of that drive, and the
file malvorin.dat in the current directory: the entry numbers whose paths stay
as they are, one a line (an empty file exempts none). It copies each catalogue
that DIR names into the current directory, replacing a file of that name there,
with the drive letter put in front of every other path. A catalogue in a
subdirectory is copied into that subdirectory here, which must exist already.

Drives. DOS names files as L:\DIR\NAME.EXT, L being a drive letter. Here a
drive is a directory of this machine: --drive E=/media/cdrom makes E: that
directory. Drive C is the current drive and is the working directory unless
--drive C=DIR says otherwise; a letter that no option maps is no drive. Names
are matched without regard to the case of A-Z; the first match in byte order
wins when several differ only in case. No name can reach outside its drive's
directory ("..", at the top of a drive, is an error).
)HELP";

constexpr const char* kAfterMedia =
    R"HELP(Of a disc with several sessions, the last is read. Names in bytes 128-255 are
characters of the DOS code page (--codepage).

Options:
)HELP";

constexpr const char* kAfter = R"HELP(
Options may come anywhere among the WORDs, and a long one may be shortened
where that is unambiguous (--mem 64). The command tail is a blank, then the
WORDs joined by blanks.

Exit status: the program's return code (0 after a normal run, 255 after a
fatal error); 130 when the run was broken off with Ctrl-C or at the end of the
input while a key was wanted; 3 when the run would have ended with 0 but its
trace could not be written whole (said on standard error); 2 for a mistake in
the command's own options.
SIGINT, SIGTERM, SIGHUP or SIGQUIT end the run at the program's next DOS call
with everything it wrote written and every file closed; the command then ends
by that same signal (SIGQUIT dumping a core where the limits allow).

Trace lines: the AX register of the call as four hex digits, then an account,
e.g. "3F00 handle 5, 128 bytes -> 128", "3D20 open "E:\DIR" access 20h ->
error 2". A call that fails because of --fail ends in "(--fail)".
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
      return "an image of its sectors";
    case dos::MediumKind::kNero:
      return "a Nero image";
    case dos::MediumKind::kCueSheet:
    case dos::MediumKind::kTocSheet:
      return "a sheet with the files it names";
    case dos::MediumKind::kCompanionSheet:
      return "a CloneCD or Alcohol sheet with its image beside it";
    case dos::MediumKind::kArchive:
    case dos::MediumKind::kCompressed:
      return "an archive or compressed file holding one of these";
  }
  return "";
}

// The media a drive can be, from the table of their endings.
std::string Media() {
  std::string text =
      "A drive can also be a CD, read-only and without mounting it (--drive E=disc.iso):";
  std::string_view group;
  for (const dos::MediumEnding& m : dos::MediumEndings()) {
    if (Called(m.kind) != group) {
      text += std::string(group.empty() ? " " : "), ") + std::string(Called(m.kind)) + " (";
      group = Called(m.kind);
    } else {
      text += " ";
    }
    text += m.ending;
  }
  return Wrapped("", 0, text + "), or a CD drive's device (/dev/sr0).");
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
