#include "dos/directory_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "dos/held_space.h"
#include "dos/host_errors.h"
#include "dos/host_file.h"

namespace dos {
namespace {

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// Opens without waiting: a named pipe inside a drive must not hang the open.
int OpenNonBlocking(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

DirectoryDrive::DirectoryDrive(const std::string& hostDir) {
  char real[PATH_MAX];
  struct stat st {};
  if (realpath(hostDir.c_str(), real) == nullptr || stat(real, &st) != 0) {
    throw std::invalid_argument(hostDir + ": no such directory");
  }
  if (!S_ISDIR(st.st_mode)) throw std::invalid_argument(hostDir + ": not a directory");
  root_ = real;
}

DirectoryDrive::Where DirectoryDrive::Locate(const std::string& path, std::string* real) const {
  // An entry that is no symbolic link is where its directory is: nothing to resolve. "." and
  // ".." are no entries of their own.
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  struct stat st {};
  if (name != "." && name != ".." && lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    *real = path;
    return Where::kInside;
  }
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf) == nullptr) return Where::kMissing;
  const std::string r = buf;
  const bool inside =
      root_ == "/" || r == root_ ||
      (r.size() > root_.size() && r.compare(0, root_.size(), root_) == 0 && r[root_.size()] == '/');
  if (!inside) return Where::kOutside;
  *real = r;
  return Where::kInside;
}

ErrorOr<std::vector<std::string>> DirectoryDrive::List(const std::string& directory) {
  DIR* d = opendir(directory.c_str());
  if (d == nullptr) return DosError::kPathNotFound;
  std::vector<std::string> names;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

bool DirectoryDrive::HasExactEntry(const std::string& directory, std::string_view name) {
  struct stat st {};
  return lstat(Join(directory, std::string(name)).c_str(), &st) == 0;
}

ErrorOr<std::string> DirectoryDrive::Enter(const std::string& directory, const std::string& name) {
  std::string real;
  struct stat st {};
  if (Locate(Join(directory, name), &real) != Where::kInside || stat(real.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    return DosError::kPathNotFound;
  }
  return real;
}

ErrorOr<std::unique_ptr<OpenFile>> DirectoryDrive::Open(const DosParts& parts) {
  ErrorOr<ResolvedName> r = ResolveDosPath(*this, root_, parts);
  if (r.IsError()) return r.Error();
  const ResolvedName& name = r.Value();
  if (name.isDirectory) return DosError::kAccessDenied;
  if (!name.found) return DosError::kFileNotFound;
  std::string real;
  switch (Locate(Join(name.directory, name.name), &real)) {
    case Where::kMissing:
      return DosError::kFileNotFound;  // a link to nothing
    case Where::kOutside:
      return DosError::kPathNotFound;
    case Where::kInside:
      break;
  }
  const int fd = OpenNonBlocking(real, O_RDONLY);
  if (fd < 0) return FromErrno(errno, HostOp::kRead);
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return DosError::kAccessDenied;
  }
  return std::unique_ptr<OpenFile>(std::make_unique<HostFile>(fd, true));
}

ErrorOr<std::unique_ptr<OpenFile>> DirectoryDrive::Create(
    const DosParts& parts, const std::function<bool(const FileIdentity&)>& mayTruncate) {
  ErrorOr<ResolvedName> r = ResolveDosPath(*this, root_, parts);
  if (r.IsError()) return r.Error();
  const ResolvedName& name = r.Value();
  if (name.isDirectory) return DosError::kAccessDenied;
  std::string path = Join(name.directory, name.name);
  if (name.found) {
    switch (Locate(path, &path)) {
      case Where::kMissing:
        return DosError::kAccessDenied;  // a link to nothing: where it points is not ours to make
      case Where::kOutside:
        return DosError::kPathNotFound;
      case Where::kInside:
        break;
    }
  }
  // Not truncated on open: the sharing rule must see the file before it is emptied.
  const int fd = OpenNonBlocking(path, O_RDWR | O_CREAT | (name.found ? 0 : O_NOFOLLOW));
  if (fd < 0) return FromErrno(errno, HostOp::kWrite);
  auto file = std::make_unique<HostFile>(fd, true);
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return DosError::kAccessDenied;
  if (!mayTruncate(file->Identity())) return DosError::kAccessDenied;
  // Space of an earlier copy still being given back: the truncation of then must not cut
  // what is written now.
  held_space::AwaitFile(file->Identity());
  if (S_ISREG(st.st_mode) && st.st_size != 0 && ftruncate(fd, 0) != 0) {
    return FromErrno(errno, HostOp::kWrite);
  }
  return std::unique_ptr<OpenFile>(std::move(file));
}

}  // namespace dos
