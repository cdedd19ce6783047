#include "dos/host/drive_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace dos {
namespace {

// A walk beneath the root that meets a rename on the way is refused with EAGAIN, to be tried
// again.
constexpr int kWalkTries = 16;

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

std::string DriveRoot::HostPath(const std::string& path) const {
  if (path.empty()) return real_;
  return real_ == "/" ? "/" + path : real_ + "/" + path;
}

void DriveRoot::RefuseOpenat2(bool refuse) {
  openat2Refused = refuse;
}

DriveRoot::~DriveRoot() {
  if (fd_ >= 0) close(fd_);
}

int DriveRoot::RealInside(const std::string& path, bool followLast, std::string* inside) const {
  std::string full = HostPath(path);
  std::string last;
  if (!followLast) {
    const size_t slash = full.rfind('/');
    last = full.substr(slash + 1);
    full.erase(slash == 0 ? 1 : slash);
  }
  char buf[PATH_MAX];
  if (realpath(full.c_str(), buf) == nullptr) return -1;
  std::string r = buf;
  if (real_ == "/") {
    r.erase(0, 1);
  } else if (r == real_) {
    r.clear();
  } else if (r.size() > real_.size() && r.compare(0, real_.size(), real_) == 0 &&
             r[real_.size()] == '/') {
    r.erase(0, real_.size() + 1);
  } else {
    errno = EXDEV;
    return -1;
  }
  *inside = last.empty() ? r : Join(r, last);
  return 0;
}

int DriveRoot::Open(const std::string& path, int flags, std::string* used) const {
  if (!beneath_) return OpenByPathString(path, flags, used);
  int fd = Openat2(fd_, path, flags);
  if (fd >= 0 || errno != EXDEV) {
    if (fd >= 0 && used != nullptr) *used = path;
    return fd;
  }
  // An absolute link on the way, or one leading out.
  std::string real;
  if (RealInside(path, (flags & O_NOFOLLOW) == 0, &real) != 0) return -1;
  fd = Openat2(fd_, real, flags);
  if (fd >= 0 && used != nullptr) *used = real;
  return fd;
}

// Without openat2: the directories on the way were checked when they were entered, and an
// entry that is a symbolic link is checked here.
int DriveRoot::OpenByPathString(const std::string& path, int flags, std::string* used) const {
  std::string real = path;
  struct stat st {};
  if ((flags & O_NOFOLLOW) == 0 &&
      (lstat(HostPath(path).c_str(), &st) != 0 || S_ISLNK(st.st_mode)) &&
      RealInside(path, true, &real) != 0) {
    return -1;
  }
  const int fd = open(HostPath(real).c_str(), flags | O_CLOEXEC, 0666);
  if (fd >= 0 && used != nullptr) *used = real;
  return fd;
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
