// SPDX-License-Identifier: GPL-3.0-or-later
// kept_calls CALLS COLLECTION NAME...: copies_alone's copies, each catalogue copied unconverted
// into a file of its own name in the current directory, with the host calls that catconv's DOS
// behaviour makes beside a plain copy's, chosen by the letters of CALLS ("-" for none):
//   o  opens through openat2, beneath the drive's folder, the copy created exclusively
//   s  the status of each catalogue opened (kind, size and identity of a DOS handle)
//   l  a lock on each side, as runs share files (a read lock, a write lock)
//   w  the current folder watched for names made by others, and its events read before each
//      create (the index of a DOS drive's folder kept exact)
//   f  the copy's first 128 bytes written through before the whole (a full disc is the short
//      count of the very first write)
// It converts nothing: timed against copies_alone, it gives the floor that those calls alone
// put under catconv (a benchmark, never run as a test).
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Calls {
  bool openat2 = false, status = false, locks = false, watch = false, firstWrite = false;
};

int Open(const Calls& c, int dir, const char* name, int flags) {
  if (!c.openat2) return openat(dir, name, flags, 0666);
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  how.mode = (flags & O_CREAT) != 0 ? 0666 : 0;
  how.resolve = RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
  return static_cast<int>(syscall(SYS_openat2, dir, name, &how, sizeof how));
}

void Lock(int fd, short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  (void)fcntl(fd, F_OFD_SETLK, &l);
}

bool CopyOne(const Calls& c, int collection, int here, int events, const char* name,
             std::vector<char>& buffer, std::vector<char>& queued) {
  const int in = Open(c, collection, name, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (c.status) (void)fstat(in, &st);
  if (c.locks) Lock(in, F_RDLCK);
  const ssize_t n = pread(in, buffer.data(), buffer.size(), 0);
  if (c.watch) (void)read(events, queued.data(), queued.size());
  const int out = Open(c, here, name,
                       c.openat2 ? O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC
                                 : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  bool ok = out >= 0 && n >= 0;
  if (ok && c.locks) Lock(out, F_WRLCK);
  if (ok && c.firstWrite && n > 0) ok = pwrite(out, buffer.data(), n < 128 ? n : 128, 0) >= 0;
  close(in);
  // The catalogues are of a few KB: one read holds each.
  if (ok && n > 0) ok = pwrite(out, buffer.data(), static_cast<size_t>(n), 0) == n;
  if (out >= 0 && close(out) != 0) ok = false;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kept_calls CALLS COLLECTION NAME...\n");
    return 2;
  }
  Calls c;
  c.openat2 = std::strchr(argv[1], 'o') != nullptr;
  c.status = std::strchr(argv[1], 's') != nullptr;
  c.locks = std::strchr(argv[1], 'l') != nullptr;
  c.watch = std::strchr(argv[1], 'w') != nullptr;
  c.firstWrite = std::strchr(argv[1], 'f') != nullptr;
  const int collection = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (collection < 0 || here < 0) {
    std::perror(argv[2]);
    return 1;
  }
  const int events = c.watch ? inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
  if (c.watch &&
      inotify_add_watch(events, ".",
                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR) < 0) {
    std::perror("inotify_add_watch");
    return 1;
  }
  std::vector<char> buffer(64 * 1024), queued(16 * 1024);
  for (int i = 3; i < argc; ++i) {
    if (!CopyOne(c, collection, here, events, argv[i], buffer, queued)) {
      std::perror(argv[i]);
      return 1;
    }
  }
  return 0;
}
