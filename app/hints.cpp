// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hints.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string_view>

#include "app/stopping_line.h"
#include "dos/code_page.h"
#include "dos/drives/name_match.h"
#include "dos/error_or.h"
#include "textio/io_errors.h"

namespace app {
namespace {

constexpr uint8_t kCreate = 0x3C;
constexpr uint8_t kOpen = 0x3D;
constexpr auto kFileNotFound = static_cast<uint16_t>(dos::DosError::kFileNotFound);
constexpr auto kPathNotFound = static_cast<uint16_t>(dos::DosError::kPathNotFound);
constexpr auto kAccessDenied = static_cast<uint16_t>(dos::DosError::kAccessDenied);
// The numbered I/O errors whose causes a hint tells.
constexpr uint8_t kNoResetRewrite = 4;
constexpr uint8_t kEndOfFile = 5;
constexpr uint8_t kDiscFull = 10;
constexpr uint8_t kDiscWriteError = 11;

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The drive letter a DOS name begins with ("E:DIR"), upper case, or 0.
char DriveOf(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && IsLetter(name[0]) ? dos::UpperAscii(name[0]) : 0;
}

// A word that names something of this machine rather than a drive letter: a path, a file name
// with its extension (an image's), or a file or folder that is there.
bool IsHostPath(const std::string& word) {
  struct stat st {};
  return word.size() > 2 && (word.find('/') != std::string::npos ||
                             word.find('.') != std::string::npos || stat(word.c_str(), &st) == 0);
}

// The last report the program gave: its letter and the lines of its message, the last first.
struct Report {
  char letter = 0;
  std::vector<std::string> lastLines;  // at most the three before the Error line
};

Report LastReport(std::string_view text) {
  Report r;
  const size_t error = text.rfind("\r\nError ");
  if (error == std::string_view::npos || error + 8 >= text.size()) return r;
  r.letter = text[error + 8];
  size_t end = error;
  while (r.lastLines.size() < 3 && end > 0) {
    const size_t start = text.rfind("\r\n", end - 1);
    if (start == std::string_view::npos) break;
    r.lastLines.emplace_back(text.substr(start + 2, end - start - 2));
    end = start;
  }
  return r;
}

// How many reports with one of `letters` the text holds.
size_t CountReports(std::string_view text, std::string_view letters) {
  size_t n = 0;
  for (size_t at = text.find("\r\nError "); at != std::string_view::npos;
       at = text.find("\r\nError ", at + 1)) {
    if (at + 8 < text.size() && letters.find(text[at + 8]) != std::string_view::npos) ++n;
  }
  return n;
}

// A numbered I/O error's message: its text, then the file's name. Empty when it is not `code`.
std::optional<std::string> NamedBy(const Report& r, uint8_t code) {
  const std::string_view text = textio::IoErrorText(code);
  if (r.letter != 'F' || r.lastLines.empty() || r.lastLines[0].rfind(text, 0) != 0) return {};
  return r.lastLines[0].substr(text.size());
}

// Bytes of DOS text as the command shows them: the code page's characters as themselves at a
// UTF-8 terminal (the command's lines make control characters visible on their way out).
std::string Shown(std::string_view bytes, const dos::MachineConfig& config) {
  const dos::CodePage* page = dos::CodePage::Find(config.codePage);
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (b >= 128 && config.utf8Terminal && page != nullptr && page->CharOf(b)) {
      out += dos::Utf8Of(*page->CharOf(b));
    } else {
      out += ch;
    }
  }
  return out;
}

std::string DriveNamed(const dos::MachineConfig& config, char letter) {
  return "drive " + std::string(1, letter) + " (" + config.drives.at(letter) + ")";
}

bool IsExemptionList(const std::string& name) {
  return dos::SameIgnoringAsciiCase(name, "malvorin.dat");
}

std::string MissingExemptions() {
  return "malvorin.dat is not in the current directory: it lists the entry numbers whose paths "
         "stay as they are, one at the start of each line (0 to 71), and an empty file "
         "(touch malvorin.dat) exempts nothing";
}

std::string PathForLetter(const std::string& word) {
  return "'" + word +
         "' is a path of this machine where the drive letter goes, and the program took only "
         "letters of it: make it a drive and give its letter, as in catconv --drive E=" +
         word + " E";
}

std::string UnmappedDrive(char letter) {
  const std::string l(1, letter);
  return "drive " + l + ", which the program used, is no drive: map it with --drive " + l +
         "=PATH, PATH being the collection's folder or image";
}

// A DOS path as the host writes it.
std::string WithSlashes(std::string path) {
  for (char& c : path) c = c == '\\' ? '/' : c;
  return path;
}

// The host folder of drive C, the current directory unless the options made C.
std::string CurrentFolder(const dos::MachineConfig& config) {
  return config.drives.count('C') ? config.drives.at('C') : ".";
}

std::string MissingFolder(const std::string& name) {
  const std::string folder = WithSlashes(name.substr(0, name.rfind('\\')));
  return "the current directory has no folder " + folder + " for " + name +
         ", and DOS creates none: make it first (mkdir -p " + folder + ") and run again";
}

std::string NoDriveLetter() {
  return "no drive letter was given: name the drive that holds the collection, as in "
         "catconv --drive E=/media/cdrom E";
}

// An open that failed on a drive the options made: the list file, or a catalogue it lists.
std::optional<std::string> MissingOnDrive(const dos::MachineConfig& config,
                                          const dos::FailedName& f) {
  const char letter = DriveOf(f.name);
  if (letter == 0) return std::nullopt;
  const std::string rest = Shown(f.name.substr(2), config);
  const std::string list = f.name.substr(0, 2) + "DIR";
  if (letter == 'C' && config.drives.count('C') == 0) {
    if (dos::SameIgnoringAsciiCase(rest, "DIR")) {
      return "C:DIR is not in the current directory, which is drive C: give the letter of the "
             "collection's drive, made with --drive E=PATH";
    }
    return std::nullopt;
  }
  if (config.drives.count(letter) == 0) return std::nullopt;
  if (dos::SameIgnoringAsciiCase(rest, "DIR")) {
    if (f.error != kFileNotFound) return std::nullopt;
    return f.name + " is not on " + DriveNamed(config, letter) +
           ": a collection holds its list of catalogues, DIR, in its top folder";
  }
  if (f.error == kPathNotFound && rest.find('\\') != std::string::npos) {
    return list + " lists " + rest + ", and " + DriveNamed(config, letter) + " has no folder " +
           rest.substr(0, rest.rfind('\\'));
  }
  if (f.error != kFileNotFound) return std::nullopt;
  std::string hint = list + " lists " + rest + ", which is not on " + DriveNamed(config, letter);
  const size_t base = rest.substr(rest.rfind('\\') + 1).find('.');
  if (base == 8) hint += " (a longer name in DIR is read cut to its first 8 characters)";
  return hint;
}

// A copy that could not be created in the current directory with access denied.
std::optional<std::string> CopyRefused(const dos::MachineConfig& config, const std::string& name) {
  const std::string shown = Shown(name, config);
  const std::string here = CurrentFolder(config);
  if (config.readOnly.count('C') && config.readOnly.at('C')) {
    return shown + " cannot be made: drive C is read-only (--read-only C)";
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(here, ec)) {
    return shown + " cannot be made: drive C is a disc image, which takes no copies";
  }
  for (const auto& [letter, path] : config.drives) {
    if (letter != 'C' && std::filesystem::equivalent(path, here, ec)) {
      return shown + " cannot be made: it would replace the catalogue it is read from, drive " +
             std::string(1, letter) +
             " being the current directory; run the command in another folder";
    }
  }
  std::string folder = here;
  if (name.find('\\') != std::string::npos)
    folder += "/" + WithSlashes(name.substr(0, name.rfind('\\')));
  if (access(folder.c_str(), W_OK) != 0) {
    return shown + " cannot be made: the folder " + folder + " is not writable for you";
  }
  return std::nullopt;
}

// The report R or V about the file the program read last, at the line where it stopped.
std::optional<std::string> NumberNotRead(const dos::MachineConfig& config,
                                         const dos::CallRecord& record, char letter) {
  if (record.readName.empty()) return std::nullopt;
  const std::string file = Shown(record.readName, config);
  const std::string_view since =
      std::string_view(record.standardError).substr(record.standardErrorBeforeRead);
  if (IsExemptionList(record.readName)) {
    const size_t nth = CountReports(since, "RV") - 1;
    const std::optional<FileLine> line = ExemptionLineOfReport(record.readBytes, nth);
    if (!line) return std::nullopt;
    const std::string where = file + ", line " + std::to_string(line->number) + ", ";
    if (letter == 'R') {
      return where +
             "holds a number above 2147483647, the largest there is: " + Shown(line->text, config);
    }
    std::string digits = line->text.substr(line->text.find_first_of("0123456789"));
    digits = digits.substr(0, digits.find_first_not_of("0123456789"));
    return where + "holds " + digits +
           ", and only 0 to 71 can be exempt: " + Shown(line->text, config);
  }
  if (letter != 'R') return std::nullopt;
  const std::optional<FileLine> line =
      CatalogueLineOfReport(record.readBytes, CountReports(since, "R") - 1);
  if (!line) return std::nullopt;
  return file + ", line " + std::to_string(line->number) +
         ", has an entry number the program cannot read (a digit begins it, and it is at most "
         "2147483647): " +
         Shown(line->text, config);
}

// End-of-file: where the file the program read last ran out.
std::optional<std::string> EndReached(const dos::MachineConfig& config,
                                      const dos::CallRecord& record) {
  if (record.readName.empty()) return std::nullopt;
  const std::string file = Shown(record.readName, config);
  const FileEnd end = EndOfFile(record.readBytes);
  if (end.last.number == 0) return std::nullopt;
  const std::string line = "line " + std::to_string(end.last.number);
  const std::string text = Shown(end.last.text, config);
  if (end.withinLine) return file + " ends within its " + line + ", which has no line end: " + text;
  if (end.onlyANumber) {
    return "the last entry of " + file + ", " + line +
           ", has a number and no path after it: " + text;
  }
  return file + " ends with an empty line after its last entry (" + line +
         "), which the program reads as one more entry";
}

std::optional<std::string> CutShort(const dos::MachineConfig& config, const std::string& name) {
  const std::string shown = Shown(name, config);
  if (config.freeBytes.count('C')) {
    return shown + " was cut short: drive C had no more room than --free C=" +
           std::to_string(config.freeBytes.at('C')) + " gave it";
  }
  return shown + " was cut short: the disc of drive C (" + CurrentFolder(config) + ") is full";
}

// The report's own words: D names its function and file, F its text and file.
std::optional<std::string> FromReport(const dos::MachineConfig& config,
                                      const dos::CallRecord& record, const Report& last) {
  if (last.letter == 'R' || last.letter == 'V') return NumberNotRead(config, record, last.letter);
  if (NamedBy(last, kEndOfFile)) return EndReached(config, record);
  for (const uint8_t code : {kDiscFull, kDiscWriteError}) {
    if (const auto name = NamedBy(last, code); name && !name->empty()) {
      return CutShort(config, *name);
    }
  }
  // The file that was never opened, or the failed call itself.
  std::optional<std::string> name = NamedBy(last, kNoResetRewrite);
  if (!name && last.letter == 'D' && last.lastLines.size() == 3 &&
      last.lastLines[1].rfind("  from function: ", 0) == 0) {
    name = last.lastLines[0];
  }
  if (!name) return std::nullopt;
  for (auto f = record.failedNames.rbegin(); f != record.failedNames.rend(); ++f) {
    if (f->name != *name && !dos::SameIgnoringAsciiCase(f->name, *name)) continue;
    if (f->function == kOpen) return MissingOnDrive(config, *f);
    if (f->function == kCreate && f->error == kAccessDenied) return CopyRefused(config, *name);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> HintFor(const dos::MachineConfig& config, int status,
                                   const dos::CallRecord& record) {
  // A good run needs none, a run broken off at the question was ended by its user, and what
  // --fail made fail is the user's own doing.
  if (status == 0 || status == 130 || !config.failures.empty()) return std::nullopt;
  const std::vector<dos::FailedName>& failed = record.failedNames;
  // malvorin.dat is read before the command tail is looked at: its absence is the first report.
  if (!failed.empty() && failed[0].function == kOpen && failed[0].error == kFileNotFound &&
      IsExemptionList(failed[0].name)) {
    return MissingExemptions();
  }
  std::istringstream words(config.commandTail);
  std::string first;
  words >> first;
  if (IsHostPath(first)) return PathForLetter(first);
  for (const dos::FailedName& f : failed) {
    const char letter = DriveOf(f.name);
    if (f.error != kPathNotFound) continue;
    if (letter != 0 && letter != 'C' && config.drives.count(letter) == 0) {
      return UnmappedDrive(letter);
    }
    // A copy that goes into a folder of the current directory, drive C being that directory.
    const bool here = (letter == 0 || letter == 'C') && config.drives.count('C') == 0;
    if (f.function == kCreate && here && f.name.find('\\') != std::string::npos) {
      return MissingFolder(f.name.substr(letter == 0 ? 0 : 2));
    }
  }
  bool anyLetter = false;
  for (char c : config.commandTail) anyLetter = anyLetter || IsLetter(c);
  if (!anyLetter) return NoDriveLetter();
  return FromReport(config, record, LastReport(record.standardError));
}

}  // namespace app
