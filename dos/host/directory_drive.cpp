// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/host/directory_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "dos/host/held_space.h"
#include "dos/host/host_errors.h"
#include "dos/host/host_file.h"
#include "dos/host/run_locks.h"

namespace dos {
namespace {

// Opens without waiting: a named pipe inside a drive must not hang the open. A regular file
// ignores the flag. A pipe or a device opened for reading keeps it, so that its reads wait
// where a stop signal ends them, never in the host's read (HostFile::StreamRead); one opened
// for writing has it cleared.
int OpenNonBlocking(const DriveRoot& root, const std::string& path, int flags, struct stat* st,
                    std::string* used = nullptr) {
  const int fd = root.Open(path, flags | O_NONBLOCK, used);
  if (fd < 0) return fd;
  if (fstat(fd, st) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  if (!S_ISREG(st->st_mode) && (flags & O_ACCMODE) != O_RDONLY)
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

DirectoryDrive::DirectoryDrive(const std::string& hostDir, const CodePage& codePage)
    : DirectoryListing(codePage), root_(hostDir), indexes_(codePage) {
  struct stat st {};
  if (fstat(root_.Descriptor(), &st) == 0) entered_[""] = {st.st_dev, st.st_ino};
}

NameIndex* DirectoryDrive::IndexOf(const std::string& directory, bool update) {
  const auto id = entered_.find(directory);
  if (id == entered_.end()) return nullptr;
  NameIndex* index = update ? indexes_.Find(id->second) : indexes_.Peek(id->second);
  if (index != nullptr || !indexes_.MayWatch(id->second)) return index;
  if (!indexes_.WorthWatching(id->second)) return nullptr;
  const int fd = root_.Open(directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    // A directory that may be searched but not listed: its exact names are still found.
    indexes_.Unwatchable(id->second);
    return nullptr;
  }
  return indexes_.Start(fd, &id->second);
}

ErrorOr<std::vector<std::string>> DirectoryDrive::List(const std::string& directory) {
  const int fd = root_.Open(directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return DosError::kPathNotFound;
  ErrorOr<std::vector<std::string>> names = ReadNames(fd);
  const auto id = entered_.find(directory);
  if (!names.IsError() && id != entered_.end()) indexes_.Listed(id->second, names.Value().size());
  return names;
}

ErrorOr<std::vector<std::string>> DirectoryDrive::Matching(const std::string& directory,
                                                           std::string_view part) {
  if (const NameIndex* index = IndexOf(directory, true)) return index->Matching(part);
  return DirectoryListing::Matching(directory, part);
}

bool DirectoryDrive::HasExactEntry(const std::string& directory, std::string_view name) {
  // Where the directory has an index, asking it for the matches costs no more.
  if (IndexOf(directory, false) != nullptr) return false;
  // Only looks: whatever is opened is opened beneath the root.
  struct stat st {};
  return fstatat(root_.Descriptor(), DriveRoot::Join(directory, std::string(name)).c_str(), &st,
                 AT_SYMLINK_NOFOLLOW) == 0;
}

ErrorOr<std::string> DirectoryDrive::Enter(const std::string& directory, const std::string& name) {
  std::string path;
  const int fd = root_.Open(DriveRoot::Join(directory, name), O_PATH | O_DIRECTORY, &path);
  if (fd < 0) return DosError::kPathNotFound;
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  close(fd);
  if (!known) return DosError::kPathNotFound;
  entered_[path] = {st.st_dev, st.st_ino};
  return path;
}

namespace {

// The host path that the parts name when each is an entry's exact name; none for a part that
// the resolver reads otherwise ("." and "..", and a trailing full stop, which it drops).
std::optional<std::string> ExactPath(const DosParts& parts) {
  std::string path;
  for (const std::string& part : parts) {
    // A part with bytes 128-255 is not its own host name: only the matches say which is.
    if (part.empty() || part.back() == '.' || !IsAscii(part)) return std::nullopt;
    path = DriveRoot::Join(path, part);
  }
  if (path.empty()) return std::nullopt;
  return path;
}

// Block devices and sockets are no files of a drive: a drive's folder may hold the node of a
// disc, but its data is not the drive's to read or overwrite. Character devices and FIFOs are
// the program's devices.
bool NoFile(const struct stat& st) {
  return S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode);
}

// A create writes into a regular file, or into a character device, which is the program's
// device. A FIFO is not written as a copy: opened read-write it always has a reader, the run's
// own, so its bytes would vanish below the pipe's size and the run wait for ever above it.
bool NoFileToCreate(const struct stat& st) {
  return !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode);
}

// What an open that the host refused is to the program. A socket cannot be opened (ENXIO): it
// is no file, as a block device is not.
DosError OpenRefused(int err, HostOp op) {
  if (err == EXDEV) return DosError::kPathNotFound;
  if (err == ENXIO) return DosError::kAccessDenied;
  return FromErrno(err, op);
}

ErrorOr<std::unique_ptr<OpenFile>> OpenedForReading(int fd, const struct stat& st) {
  if (NoFile(st)) {
    close(fd);
    return DosError::kAccessDenied;
  }
  return std::unique_ptr<OpenFile>(std::make_unique<HostFile>(fd, true, st));
}

}  // namespace

ErrorOr<std::unique_ptr<OpenFile>> DirectoryDrive::Open(const DosParts& parts) {
  // An exact name wins over every other, so a name that the host opens exactly as it stands
  // is the one the resolver would find, and needs neither a look at its directory nor a
  // listing. Whatever else happens (no such entry, a case variant, a file on the way, a link
  // leading out) the resolver decides as always.
  struct stat st {};
  const std::optional<std::string> exact = ExactPath(parts);
  if (exact) {
    const int fd = OpenNonBlocking(root_, *exact, O_RDONLY, &st);
    if (fd >= 0) return OpenedForReading(fd, st);
  }
  ErrorOr<ResolvedName> r = ResolveDosPath(*this, "", parts);
  if (r.IsError()) return r.Error();
  const ResolvedName& name = r.Value();
  if (name.isDirectory) return DosError::kAccessDenied;
  if (!name.found) return DosError::kFileNotFound;
  const int fd = OpenNonBlocking(root_, DriveRoot::Join(name.directory, name.name), O_RDONLY, &st);
  if (fd < 0) return OpenRefused(errno, HostOp::kRead);
  return OpenedForReading(fd, st);
}

ErrorOr<std::unique_ptr<OpenFile>> DirectoryDrive::Create(
    const DosParts& parts, const std::function<bool(const FileIdentity&)>& mayTruncate) {
  ErrorOr<ResolvedName> r = ResolveDosPath(*this, "", parts);
  if (r.IsError()) return r.Error();
  const ResolvedName& name = r.Value();
  if (name.isDirectory) return DosError::kAccessDenied;
  const std::string path = DriveRoot::Join(name.directory, name.name);
  const auto directory = entered_.find(name.directory);
  if (!name.found && directory != entered_.end()) {
    // A name that no entry matches is made new, and only new: a file of ours, empty and
    // regular, whose status need not be asked. Where an entry appeared meanwhile it is
    // opened as one found.
    const int fd = root_.Open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd >= 0) {
      indexes_.Created(directory->second, name.name);
      // Another run that found the new file at once and took it first writes it.
      if (!run_locks::Take(fd, true)) {
        close(fd);
        return DosError::kAccessDenied;
      }
      return std::unique_ptr<OpenFile>(HostFile::MadeByCreate(fd, directory->second.first));
    }
    if (errno == EXDEV) return DosError::kPathNotFound;
  }
  // Not truncated on open: the sharing rule must see the file before it is emptied. A new
  // file is never made through a link; an entry found may be one, and leads where it points.
  struct stat st {};
  std::string used;
  // The entry's kind is looked at before it is opened, so that a FIFO is never opened for
  // writing; only a link needs an open of its own to show where it leads.
  if (name.found && fstatat(root_.Descriptor(), path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) {
      const int target = root_.Open(path, O_PATH);
      const bool known = target >= 0 && fstat(target, &st) == 0;
      if (target >= 0) close(target);
      if (!known) st.st_mode = S_IFREG;  // the open below answers
    }
    if (NoFileToCreate(st)) return DosError::kAccessDenied;
  }
  int fd = name.found ? OpenNonBlocking(root_, path, O_RDWR, &st, &used) : -1;
  if (!name.found || (fd < 0 && errno == ENOENT)) {
    fd = OpenNonBlocking(root_, path, O_RDWR | O_CREAT | O_NOFOLLOW, &st, &used);
    // The entry found is a link to nothing: where it points is not ours to make.
    if (fd < 0 && errno == ELOOP && name.found) return DosError::kAccessDenied;
    if (fd >= 0 && directory != entered_.end()) indexes_.Created(directory->second, name.name);
  }
  if (fd < 0) return OpenRefused(errno, HostOp::kWrite);
  const FileIdentity id = HostFile::IdentityOf(st);
  const auto refuse = [fd](DosError e) {
    close(fd);
    return e;
  };
  if (NoFileToCreate(st) || !mayTruncate(id)) return refuse(DosError::kAccessDenied);
  if (S_ISREG(st.st_mode)) {
    // Space of an earlier copy still being given back: the truncation of then must not cut
    // what is written now.
    held_space::AwaitFile(id);
    // Another run reads or writes the file; or, since this run found it, gave the name a new
    // file (only looks: the name is not opened again).
    struct stat now {};
    if (!run_locks::Take(fd, true) || fstatat(root_.Descriptor(), used.c_str(), &now, 0) != 0 ||
        now.st_dev != st.st_dev || now.st_ino != st.st_ino)
      return refuse(DosError::kAccessDenied);
    if (now.st_nlink > 1) {
      const int made = Replace(used);
      close(fd);
      if (made < 0) return OpenRefused(errno, HostOp::kWrite);
      return std::unique_ptr<OpenFile>(HostFile::MadeByCreate(made, st.st_dev));
    }
    if (st.st_size != 0 && ftruncate(fd, 0) != 0) return refuse(FromErrno(errno, HostOp::kWrite));
    st.st_size = 0;
  }
  return std::unique_ptr<OpenFile>(std::make_unique<HostFile>(fd, true, st));
}

ErrorOr<Drive::Place> DirectoryDrive::Locate(const DosParts& parts) {
  ErrorOr<ResolvedName> r = ResolveDosPath(*this, "", parts);
  if (r.IsError()) return r.Error();
  const ResolvedName& name = r.Value();
  if (name.isDirectory) return DosError::kAccessDenied;
  return Place{DriveRoot::Join(name.directory, name.name), name.found};
}

ErrorOr<bool> DirectoryDrive::MakeDirectory(const DosParts& parts) {
  ErrorOr<ResolvedName> r = ResolveDosPath(*this, "", parts);
  if (r.IsError()) return r.Error();
  const ResolvedName& name = r.Value();
  if (name.isDirectory) return false;
  if (name.found) {
    if (Enter(name.directory, name.name).IsError()) return DosError::kAccessDenied;
    return false;
  }
  // Made only in the directory opened beneath the root, never through a link.
  const int dir = root_.Open(name.directory, O_PATH | O_DIRECTORY);
  if (dir < 0) return OpenRefused(errno, HostOp::kWrite);
  const int made = mkdirat(dir, name.name.c_str(), 0777);
  const int err = errno;
  close(dir);
  if (made != 0) return FromErrno(err, HostOp::kWrite);
  const auto directory = entered_.find(name.directory);
  if (directory != entered_.end()) indexes_.Created(directory->second, name.name);
  return true;
}

// DOS has no hard links: a create over a name whose file has other names gives the name a new
// file, and the other names keep theirs untouched. The file it replaces stays locked by the
// caller until the new one is, so that another run cannot take the name between.
int DirectoryDrive::Replace(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int dir =
      root_.Open(slash == std::string::npos ? "" : path.substr(0, slash), O_PATH | O_DIRECTORY);
  if (dir < 0) return -1;
  int fd = -1;
  if (unlinkat(dir, name.c_str(), 0) == 0) {
    fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  const int err = errno;
  close(dir);
  if (fd >= 0 && !run_locks::Take(fd, true)) {
    close(fd);
    fd = -1;
    errno = EACCES;
    return -1;
  }
  errno = err;
  return fd;
}

}  // namespace dos
