// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/drives/name_resolver.h"

#include "dos/drives/name_match.h"

namespace dos {

ErrorOr<std::vector<std::string>> DirectoryListing::Matching(const std::string& directory,
                                                             std::string_view part) {
  ErrorOr<std::vector<std::string>> entries = List(directory);
  if (entries.IsError()) return entries.Error();
  return MatchingEntries(entries.Value(), part, codePage_);
}

ErrorOr<DosName> SplitDosName(std::string_view name) {
  DosName out;
  if (name.size() >= 2 && name[1] == ':') {
    const char letter = UpperAscii(name[0]);
    if (letter < 'A' || letter > 'Z') return DosError::kPathNotFound;
    out.drive = letter;
    name.remove_prefix(2);
  }
  if (name.empty()) return DosError::kFileNotFound;
  if (name.front() == '\\' || name.front() == '/') {
    name.remove_prefix(1);
    if (name.empty()) return out;  // the root itself
  }
  // A byte at a time: a set of two separators would be searched for at every byte.
  for (size_t start = 0;;) {
    size_t end = start;
    while (end < name.size() && name[end] != '\\' && name[end] != '/') ++end;
    if (end == start) return DosError::kPathNotFound;
    out.parts.emplace_back(name.substr(start, end - start));
    if (end == name.size()) break;
    start = end + 1;
  }
  return out;
}

ErrorOr<ResolvedName> ResolveDosPath(DirectoryListing& listing, const std::string& root,
                                     const DosParts& parts) {
  // The directories walked through below the root; most names need none.
  std::vector<std::string> path;
  const auto here = [&]() -> const std::string& { return path.empty() ? root : path.back(); };
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part == "." || part == "..") {
      if (part == "..") {
        if (path.empty()) return DosError::kPathNotFound;
        path.pop_back();
      }
      if (last) return ResolvedName{here(), "", true, true};
      continue;
    }
    // "..." is ".." with an empty extension, which names no entry: only a listing says so.
    // A part with bytes 128-255 is not its own host name: only the matches say which is.
    const std::string_view wanted = WithoutTrailingDot(part);
    if (wanted != "." && wanted != ".." && IsAscii(wanted) &&
        listing.HasExactEntry(here(), wanted)) {
      if (last) return ResolvedName{here(), std::string(wanted), true, false};
      ErrorOr<std::string> entered = listing.Enter(here(), std::string(wanted));
      if (!entered.IsError()) {
        path.push_back(std::move(entered.Value()));
        continue;
      }
      // Not a directory: another entry that the part matches may be one.
    }
    ErrorOr<std::vector<std::string>> found = listing.Matching(here(), part);
    if (found.IsError()) return DosError::kPathNotFound;
    const std::vector<std::string>& matches = found.Value();
    if (last) {
      if (matches.empty()) {
        return ResolvedName{here(), NewFileName(part, listing.Names()), false, false};
      }
      return ResolvedName{here(), matches.front(), true, false};
    }
    // On the way only directories count: of "foo" (a file) and "FOO" (a directory), the
    // path goes on through "FOO".
    std::optional<std::string> next;
    for (const std::string& m : matches) {
      ErrorOr<std::string> entered = listing.Enter(here(), m);
      if (!entered.IsError()) {
        next = std::move(entered.Value());
        break;
      }
    }
    if (!next) return DosError::kPathNotFound;
    path.push_back(std::move(*next));
  }
  return ResolvedName{here(), "", true, true};
}

}  // namespace dos
