// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an image drive reads of its disc: the file system's directories, by their path on the
// disc ("/", "/SUB/"), with their names as the disc has them, and the bytes of its files. One
// class per kind of file system: ISO 9660 with its extensions (iso_disc.h), UDF (udf_disc.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/code_page.h"
#include "dos/error_or.h"

namespace dos {

// One entry of a directory of the disc, "." and ".." left out.
struct DiscEntry {
  std::string name;  // as the drive shows it
  bool isDirectory = false;
};

// The names of a listing's entries, in its order.
template <typename Entry>
std::vector<std::string> NamesOf(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const DiscEntry& entry : entries) names.push_back(entry.name);
  return names;
}

// The bytes of one file of the disc.
class DiscFileReader {
 public:
  virtual ~DiscFileReader() = default;
  // Bytes; DOS counts them in 32 bits, so a larger file is read as far as that reaches.
  virtual uint32_t Size() const = 0;
  // Copies count bytes from offset; error 30 when the medium fails before the last of them,
  // as a host file's read does, with what out holds then left unspecified.
  virtual ErrorOrVoid Read(uint32_t offset, uint8_t* out, uint32_t count) = 0;
};

class DiscFileSystem {
 public:
  static std::string RootPath() { return "/"; }
  static std::string PathOf(const std::string& directory, const std::string& name) {
    return directory + name + "/";
  }

  virtual ~DiscFileSystem() = default;

  // The code page its names are read in as DOS names.
  virtual const CodePage& Names() const = 0;

  // Error 30, for each of these, when the disc cannot give the directory or one on its path.
  // The names of the directory at `directory`.
  virtual ErrorOr<std::vector<std::string>> List(const std::string& directory) = 0;
  // The names that a DOS name part matches there, the preferred first (name_match.h).
  virtual ErrorOr<std::vector<std::string>> Matching(const std::string& directory,
                                                     std::string_view part) = 0;
  // The first entry of that name and kind, else the first of that name; nullptr for none.
  virtual ErrorOr<const DiscEntry*> Find(const std::string& directory, const std::string& name,
                                         bool directoryWanted) = 0;
  // The bytes of the file `file`, an entry that Find gave for `directory`: error 5 for a file
  // whose bytes are not its contents, 30 for one the disc cannot give.
  virtual ErrorOr<std::unique_ptr<DiscFileReader>> Open(const std::string& directory,
                                                        const DiscEntry& file) = 0;

  // Host reads of sector runs so far (what the cache saves is visible to tests).
  virtual uint64_t RunReads() const = 0;
};

}  // namespace dos
