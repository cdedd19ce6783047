// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/archive_members.h"

#include <unistd.h>

#include <algorithm>

#include "dos/media/file_extension.h"
#include "dos/media/unpack_folder.h"

namespace dos {
namespace {

// A path inside the archive with its "." and ".." parts taken away, as a host folder takes
// them: ".." at the top stays at the top. Either slash parts it.
std::string Normal(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  while (at <= path.size()) {
    const size_t end = std::min(path.find_first_of("/\\", at), path.size());
    const std::string_view part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string normal;
  for (std::string_view part : parts) (normal += normal.empty() ? "" : "/") += part;
  return normal;
}

std::string FolderOf(const std::string& normalPath) {
  const size_t slash = normalPath.rfind('/');
  return slash == std::string::npos ? "" : normalPath.substr(0, slash);
}

}  // namespace

ArchiveMembers::~ArchiveMembers() {
  for (const Member& m : members_)
    if (m.fd >= 0) close(m.fd);
}

const ArchiveMembers::Member* ArchiveMembers::Resolve(const std::string& sheet,
                                                      const std::string& named) const {
  const std::string folder = FolderOf(Normal(sheet));
  const bool absolute = !named.empty() && (named[0] == '/' || named[0] == '\\');
  const std::string wanted = Normal(absolute || folder.empty() ? named : folder + "/" + named);
  // The one member that `matches` takes, or none.
  auto only = [&](auto matches) -> const Member* {
    const Member* found = nullptr;
    for (const Member& m : members_) {
      if (!matches(Normal(m.name))) continue;
      if (found != nullptr) return nullptr;
      found = &m;
    }
    return found;
  };
  if (const Member* m = only([&](const std::string& n) { return n == wanted; })) return m;
  if (const Member* m = only([&](const std::string& n) { return SameCaseAside(n, wanted); }))
    return m;
  const size_t last = named.find_last_of("/\\");
  const std::string lastPart = last == std::string::npos ? named : named.substr(last + 1);
  return only([&](const std::string& n) {
    return FolderOf(n) == folder && SameCaseAside(n.substr(n.rfind('/') + 1), lastPart);
  });
}

int ArchiveMembers::Find(const std::string& sheet, const std::string& named) const {
  const Member* found = Resolve(sheet, named);
  if (found == nullptr) return -1;
  Member& m = members_[static_cast<size_t>(found - members_.data())];
  m.named = true;
  if (standIns_ && m.fd < 0) {
    m.fd = UnnamedFile();
    if (m.fd >= 0 && ftruncate(m.fd, static_cast<off_t>(m.size)) != 0) {
      close(m.fd);
      m.fd = -1;
    }
  }
  return m.fd;
}

void ArchiveMembers::EndStandIns() {
  standIns_ = false;
  for (Member& m : members_) {
    if (m.fd >= 0) close(m.fd);
    m.fd = -1;
  }
}

}  // namespace dos
