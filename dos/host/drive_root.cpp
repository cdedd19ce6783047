// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/host/drive_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace dos {
namespace {

// A walk beneath the root that meets a rename on the way is refused with EAGAIN, to be tried
// again.
constexpr int kWalkTries = 16;

// Links followed in one walk, as the kernel's own limit.
constexpr int kMostLinks = 40;

bool openat2Refused = false;

int Openat2(int dirFd, const std::string& path, int flags) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) != 0 ? 0666 : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const char* name = path.empty() ? "." : path.c_str();
  for (int tries = 1;; ++tries) {
    const long fd = syscall(SYS_openat2, dirFd, name, &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN || tries == kWalkTries) return static_cast<int>(fd);
  }
}

}  // namespace

DriveRoot::DriveRoot(const std::string& hostDir) {
  char real[PATH_MAX];
  struct stat st {};
  if (realpath(hostDir.c_str(), real) == nullptr || stat(real, &st) != 0) {
    throw std::invalid_argument(hostDir + ": no such file or directory");
  }
  if (!S_ISDIR(st.st_mode)) throw std::invalid_argument(hostDir + ": not a directory");
  real_ = real;
  fd_ = open(real, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw std::invalid_argument(hostDir + ": no such file or directory");
  // Asked of the kernel that runs us, not of the one we were built for.
  const int probe = openat2Refused ? -1 : Openat2(fd_, "", O_PATH | O_DIRECTORY);
  beneath_ = probe >= 0;
  if (probe >= 0) close(probe);
}

void DriveRoot::RefuseOpenat2(bool refuse) {
  openat2Refused = refuse;
}

DriveRoot::~DriveRoot() {
  if (fd_ >= 0) close(fd_);
}

namespace {

// The parts of an absolute path, without empty ones and ".".
std::vector<std::string_view> PartsOf(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(begin, end - begin);
    if (!part.empty() && part != ".") parts.push_back(part);
    begin = end + 1;
  }
  return parts;
}

}  // namespace

// The target names the root's own path, or reaches it through what lies outside (another name
// of a folder above); from there on, every part is walked beneath the root, its links counted
// as any. Where it does not reach the root, whether there is something there or nothing is not
// asked further: both are outside.
int DriveRoot::EntryOf(const std::string& target, std::string* inside) const {
  const std::vector<std::string_view> parts = PartsOf(target);
  const std::vector<std::string_view> root = PartsOf(real_);
  auto rest = [&](size_t from, std::string path) {
    for (size_t i = from; i < parts.size(); ++i) path = Join(path, std::string(parts[i]));
    *inside = std::move(path);
    return 0;
  };
  if (parts.size() >= root.size() && std::equal(root.begin(), root.end(), parts.begin()))
    return rest(root.size(), "");
  std::string prefix;
  for (size_t k = 0; k < parts.size(); ++k) {
    prefix.append("/").append(parts[k]);
    char real[PATH_MAX];
    if (realpath(prefix.c_str(), real) == nullptr) break;
    const std::string_view r = real;
    if (r == real_) return rest(k + 1, "");
    if (r.size() > real_.size() && r.compare(0, real_.size(), real_) == 0 && r[real_.size()] == '/')
      return rest(k + 1, std::string(r.substr(real_.size() + 1)));
  }
  errno = EXDEV;
  return -1;
}

int DriveRoot::Open(const std::string& path, int flags, std::string* used) const {
  if (!beneath_) return Walk(path, flags, used);
  int fd = Openat2(fd_, path, flags);
  if (fd >= 0 || errno != EXDEV) {
    if (fd >= 0 && used != nullptr) *used = path;
    return fd;
  }
  // An absolute link on the way, or a way out: walked as without openat2, so that both give
  // the same answer.
  return Walk(path, flags, used);
}

namespace {

// The parts of a path, last first, so that the walk takes the next from the back.
void PushParts(std::string_view path, std::vector<std::string>& pending) {
  size_t end = path.size();
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    if (end > begin) pending.emplace_back(path.substr(begin, end - begin));
    end = slash == std::string_view::npos ? 0 : slash;
  }
}

// The directories entered beneath the root, innermost last, with their names.
struct Entered {
  std::vector<int> fds;
  std::vector<std::string> names;
  ~Entered() { Leave(0); }
  void Leave(size_t keep) {
    while (fds.size() > keep) {
      close(fds.back());
      fds.pop_back();
      names.pop_back();
    }
  }
  std::string Path(const std::string& last) const {
    std::string path;
    for (const std::string& name : names) path = DriveRoot::Join(path, name);
    return last.empty() ? path : DriveRoot::Join(path, last);
  }
};

}  // namespace

// Without openat2 the walk is made here, as the kernel makes it beneath: each part opened
// from the directory before it without following a link, and a link met on the way read and
// its parts walked in its place, from the root again for an absolute one. Every step starts
// from a directory already inside, so a directory swapped for a link while the walk goes on
// is met as that link, and checked.
int DriveRoot::Walk(const std::string& path, int flags, std::string* used) const {
  std::vector<std::string> pending;
  PushParts(path, pending);
  Entered entered;
  int links = 0;
  while (true) {
    const int at = entered.fds.empty() ? fd_ : entered.fds.back();
    if (pending.empty()) {
      // The path names a directory entered ("" or a link's target ending in "." or "..").
      const int fd = openat(at, ".", flags | O_CLOEXEC, 0666);
      if (fd >= 0 && used != nullptr) *used = entered.Path("");
      return fd;
    }
    const std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      if (entered.fds.empty()) {
        errno = EXDEV;
        return -1;
      }
      entered.Leave(entered.fds.size() - 1);
      continue;
    }
    const bool last = pending.empty();
    int fd;
    if (last) {
      fd = openat(at, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
      // O_PATH opens a link itself where other opens refuse it: it is met as the link it is.
      struct stat st {};
      if (fd >= 0 && (flags & (O_PATH | O_DIRECTORY | O_NOFOLLOW)) == O_PATH &&
          fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
        close(fd);
        fd = -1;
        errno = ELOOP;
      }
      if (fd >= 0) {
        if (used != nullptr) *used = entered.Path(part);
        return fd;
      }
      // A link as the last part is followed unless the caller said not to.
      if ((flags & O_NOFOLLOW) != 0 || (errno != ELOOP && errno != ENOTDIR)) return -1;
    } else {
      fd = openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        entered.fds.push_back(fd);
        entered.names.push_back(part);
        continue;
      }
      if (errno != ENOTDIR) return -1;
    }
    const int refused = errno;
    char target[PATH_MAX];
    const ssize_t n = readlinkat(at, part.c_str(), target, sizeof target);
    if (n < 0) {
      // Not a link: a file where a directory was wanted, or the refusal above.
      if (errno == EINVAL) errno = refused;
      return -1;
    }
    if (n == 0 || n == sizeof target) {
      errno = n == 0 ? ENOENT : ENAMETOOLONG;
      return -1;
    }
    if (++links > kMostLinks) {
      errno = ELOOP;
      return -1;
    }
    std::string to(target, static_cast<size_t>(n));
    if (to.front() == '/') {
      // An absolute link leads where it enters the drive; its parts from there are walked.
      std::string inside;
      if (EntryOf(to, &inside) != 0) return -1;
      entered.Leave(0);
      PushParts(inside, pending);
    } else {
      PushParts(to, pending);
    }
  }
}

ErrorOr<std::vector<std::string>> ReadNames(int fd) {
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return DosError::kPathNotFound;
  }
  std::vector<std::string> names;
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(d);
  return names;
}

}  // namespace dos
