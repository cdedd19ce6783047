// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hints.h"

#include <sys/stat.h>

#include <sstream>
#include <string_view>

#include "dos/drives/name_match.h"
#include "dos/error_or.h"

namespace app {
namespace {

constexpr uint8_t kCreate = 0x3C;
constexpr uint8_t kOpen = 0x3D;
constexpr auto kFileNotFound = static_cast<uint16_t>(dos::DosError::kFileNotFound);
constexpr auto kPathNotFound = static_cast<uint16_t>(dos::DosError::kPathNotFound);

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

std::string MissingFolder(const std::string& name) {
  std::string folder = name.substr(0, name.rfind('\\'));
  for (char& c : folder) c = c == '\\' ? '/' : c;
  return "the current directory has no folder " + folder + " for " + name +
         ", and DOS creates none: make it first (mkdir -p " + folder + ") and run again";
}

std::string NoDriveLetter() {
  return "no drive letter was given: name the drive that holds the collection, as in "
         "catconv --drive E=/media/cdrom E";
}

}  // namespace

std::optional<std::string> HintFor(const dos::MachineConfig& config, int status,
                                   const std::vector<dos::FailedName>& failed) {
  // A good run needs none, and a run broken off at the question was ended by its user.
  if (status == 0 || status == 130) return std::nullopt;
  // malvorin.dat is read before the command tail is looked at: its absence is the first report.
  if (!failed.empty() && failed[0].function == kOpen && failed[0].error == kFileNotFound &&
      dos::SameIgnoringAsciiCase(failed[0].name, "malvorin.dat")) {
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
  return std::nullopt;
}

}  // namespace app
