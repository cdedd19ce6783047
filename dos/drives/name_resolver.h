// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DOS names: splitting "L:\A\B" into its drive and parts, and resolving the parts against the
// entries of a drive's directories. Every kind of drive resolves through here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/code_page.h"
#include "dos/drives/drive.h"
#include "dos/error_or.h"

namespace dos {

struct DosName {
  char drive = 0;  // upper case; 0 when the name has none (the current drive)
  DosParts parts;
};

// Splits a DOS name. Both "\" and "/" separate parts, as DOS takes them. An empty name is
// error 2, an empty part (a doubled or trailing separator) error 3.
ErrorOr<DosName> SplitDosName(std::string_view name);

// What a kind of drive lets the resolver see. A directory is known by a key of the drive's
// own choosing (a host path, a position in an image). Names are the host's; the code page
// says how they read as DOS names (name_match.h).
class DirectoryListing {
 public:
  explicit DirectoryListing(const CodePage& codePage) : codePage_(codePage) {}
  virtual ~DirectoryListing() = default;
  const CodePage& Names() const { return codePage_; }

  // The names of the entries of a directory, without "." and "..".
  virtual ErrorOr<std::vector<std::string>> List(const std::string& directory) = 0;
  // The key of the entry `name` of `directory` when it is a directory inside the drive;
  // error 3 otherwise.
  virtual ErrorOr<std::string> Enter(const std::string& directory, const std::string& name) = 0;
  // True when `directory` is known to have an entry of exactly this name, byte for byte, found
  // without listing it; false when it has none or the drive cannot tell so cheaply. An exact
  // match wins over every other, so the resolver then needs no listing.
  virtual bool HasExactEntry(const std::string& /*directory*/, std::string_view /*name*/) {
    return false;
  }
  // The entries of `directory` that the part matches, the preferred first (MatchingEntries of
  // name_match.h over its listing). A drive that keeps an index of the directory (name_index.h)
  // answers from it.
  virtual ErrorOr<std::vector<std::string>> Matching(const std::string& directory,
                                                     std::string_view part);

 private:
  const CodePage& codePage_;
};

struct ResolvedName {
  std::string directory;  // key of the directory that holds the last part
  std::string name;       // the entry's own name when found, else the name DOS gives a new file
  bool found = false;
  bool isDirectory = false;  // the name ends in ".", ".." or is the root itself
};

// Resolves part by part from `root`: "." stays, ".." goes up one part and is error 3 at the
// root; a missing directory on the way is error 3. On the way, the matches of a part are
// tried in the order of MatchingEntries until one is a directory. A missing last part is no error
// here (found = false): opening makes it 2, creating makes it a new file.
ErrorOr<ResolvedName> ResolveDosPath(DirectoryListing& listing, const std::string& root,
                                     const DosParts& parts);

}  // namespace dos
