// SPDX-License-Identifier: GPL-3.0-or-later
// copies_alone COLLECTION NAME...: each named catalogue of the collection copied unchanged into
// a file of the same name in the current directory, with only the host calls that any copy of
// a file into a file of its own needs: open, read until the read that meets the end, create,
// write, close both. It converts nothing and checks nothing; beside cat, which writes a single
// file for all, it shows what the files themselves cost a tool that writes one copy of each
// (a benchmark row, never run as a test).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

bool CopyOne(int collection, const char* name, std::vector<char>& buffer) {
  const int in = openat(collection, name, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = out >= 0;
  for (off_t at = 0; ok;) {
    const ssize_t n = pread(in, buffer.data(), buffer.size(), at);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = pwrite(out, buffer.data(), static_cast<size_t>(n), at) == n;
    at += n;
    // A short read met the end: no read of nothing is needed to know it.
    if (static_cast<size_t>(n) < buffer.size()) break;
  }
  close(in);
  if (out >= 0 && close(out) != 0) ok = false;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: copies_alone COLLECTION NAME...\n");
    return 2;
  }
  const int collection = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (collection < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<char> buffer(64 * 1024);
  for (int i = 2; i < argc; ++i) {
    if (!CopyOne(collection, argv[i], buffer)) {
      std::perror(argv[i]);
      return 1;
    }
  }
  return 0;
}
