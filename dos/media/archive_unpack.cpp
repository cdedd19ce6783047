// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "dos/media/media_kinds.h"
#include "dos/media/sector_file_medium.h"
#include "dos/message_text.h"

namespace dos {
namespace {

// libarchive is loaded when the first archive is met rather than linked: with libxml2 and ICU,
// which it brings along, it would cost every run some 4 MB and a few milliseconds at its start.
#define CATCONV_LIBARCHIVE_FUNCTIONS(F)                                                     \
  F(archive_entry_filetype)                                                                 \
  F(archive_entry_pathname)                                                                 \
  F(archive_entry_size) F(archive_entry_size_is_set) F(archive_error_string)                \
      F(archive_filter_count) F(archive_read_data) F(archive_read_free) F(archive_read_new) \
          F(archive_read_next_header) F(archive_read_open_filename)                         \
              F(archive_read_support_filter_all) F(archive_read_support_format_7zip)        \
                  F(archive_read_support_format_raw) F(archive_read_support_format_tar)     \
                      F(archive_read_support_format_zip)

constexpr const char* kLibarchive = CATCONV_LIBARCHIVE_SONAME;

struct Libarchive {
#define CATCONV_POINTER(name) decltype(&::name) name = nullptr;
  CATCONV_LIBARCHIVE_FUNCTIONS(CATCONV_POINTER)
#undef CATCONV_POINTER
};

// The library's functions; throws std::invalid_argument when it cannot be loaded.
const Libarchive& Api() {
  static const Libarchive* loaded = nullptr;
  static Libarchive functions;
  if (loaded != nullptr) return *loaded;
  void* library = dlopen(kLibarchive, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    throw std::invalid_argument(std::string("reading an archive needs ") + kLibarchive + ": " +
                                dlerror());
  }
#define CATCONV_LOAD(name)                                                     \
  functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  if (functions.name == nullptr)                                               \
    throw std::invalid_argument(std::string(kLibarchive) + ": no function " #name);
  CATCONV_LIBARCHIVE_FUNCTIONS(CATCONV_LOAD)
#undef CATCONV_LOAD
  loaded = &functions;
  return *loaded;
}

struct Signature {
  uint64_t at;
  std::string_view bytes;
};
// zip, 7z, gzip, xz, bzip2, zstd, and a tar's "ustar" (POSIX and GNU).
constexpr Signature kSignatures[] = {
    {0, std::string_view("PK\x03\x04", 4)},
    {0, std::string_view("7z\xBC\xAF\x27\x1C", 6)},
    {0, std::string_view("\x1F\x8B", 2)},
    {0, std::string_view("\xFD"
                         "7zXZ\x00",
                         6)},
    {0, std::string_view("BZh", 3)},
    {0, std::string_view("\x28\xB5\x2F\xFD", 4)},
    {257, std::string_view("ustar", 5)},
};

bool IsImageName(std::string_view name) {
  return IsMediumOf(name, {MediumKind::kSectors, MediumKind::kNero});
}

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

std::string Reason(const std::string& hostPath, archive* a) {
  const char* error = Api().archive_error_string(a);
  return hostPath + ": " + (error != nullptr ? error : "a damaged archive");
}

// The archive opened for reading: the archive formats that hold files, or for a single
// compressed file the raw format (its one entry). libarchive's readers of disc file systems
// (ISO 9660) are left out: the image itself is wanted, not the files on it.
ArchivePtr OpenArchive(const std::string& hostPath, bool raw) {
  ArchivePtr a(Api().archive_read_new(), Api().archive_read_free);
  Api().archive_read_support_filter_all(a.get());
  if (raw) {
    Api().archive_read_support_format_raw(a.get());
  } else {
    Api().archive_read_support_format_zip(a.get());
    Api().archive_read_support_format_7zip(a.get());
    Api().archive_read_support_format_tar(a.get());
  }
  if (Api().archive_read_open_filename(a.get(), hostPath.c_str(), 64 * 1024) != ARCHIVE_OK)
    throw std::invalid_argument(Reason(hostPath, a.get()));
  return a;
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// A file in folder that no name reaches.
int UnnamedFile(const std::string& folder) {
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = folder + "/catconv-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

// A line on standard error, rewritten in place, once unpacking has taken a second.
class Progress {
 public:
  Progress(const std::string& what, int64_t size)
      : what_(Visible(what)),
        size_(size),
        start_(Clock::now()),
        shown_(isatty(STDERR_FILENO) == 1) {}
  ~Progress() {
    if (drawn_) std::fputs("\r\033[K", stderr);
  }

  void Done(uint64_t bytes) {
    if (!shown_) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200))
      return;
    last_ = now;
    drawn_ = true;
    if (size_ > 0) {
      std::fprintf(stderr, "\r%s: %d%%\033[K", what_.c_str(),
                   static_cast<int>(bytes * 100 / static_cast<uint64_t>(size_)));
    } else {
      std::fprintf(stderr, "\r%s: %llu MB\033[K", what_.c_str(),
                   static_cast<unsigned long long>(bytes >> 20));
    }
    std::fflush(stderr);
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::string what_;
  int64_t size_;
  Clock::time_point start_, last_;
  bool shown_, drawn_ = false;
};

// Copies the entry being read into a new unnamed file in TMPDIR.
int UnpackEntry(archive* a, archive_entry* entry, const std::string& hostPath,
                const std::string& name) {
  const std::string folder = TempFolder();
  const int fd = UnnamedFile(folder);
  if (fd < 0) {
    throw std::invalid_argument("TMPDIR " + folder + ": " + HostReason(errno) +
                                " (needed to unpack " + hostPath + ")");
  }
  Progress progress("unpacking " + name + " from " + hostPath,
                    Api().archive_entry_size_is_set(entry) ? Api().archive_entry_size(entry) : 0);
  uint64_t done = 0;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const la_ssize_t got = Api().archive_read_data(a, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      close(fd);
      throw std::invalid_argument(Reason(hostPath, a));
    }
    for (la_ssize_t put = 0; put < got;) {
      const ssize_t n = write(fd, buffer.data() + put, static_cast<size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int error = errno;
        close(fd);
        throw std::invalid_argument(error == ENOSPC || error == EDQUOT || error == EFBIG
                                        ? "TMPDIR " + folder + " has no room to unpack " + name +
                                              " from " + hostPath
                                        : "TMPDIR " + folder + ": " + HostReason(error));
      }
      put += n;
    }
    done += static_cast<uint64_t>(got);
    progress.Done(done);
  }
  return fd;
}

// Calls each(entry, name) for every file the archive holds: each regular file with a name, or
// for the raw format its one entry. The status its reading ended with (ARCHIVE_EOF at its end).
template <typename Each>
int ForEachFile(archive* a, bool raw, Each each) {
  archive_entry* entry = nullptr;
  int status;
  while ((status = Api().archive_read_next_header(a, &entry)) == ARCHIVE_OK ||
         status == ARCHIVE_WARN) {
    const char* name = Api().archive_entry_pathname(entry);
    if (name != nullptr && (raw || Api().archive_entry_filetype(entry) == AE_IFREG))
      each(entry, name);
  }
  return status;
}

}  // namespace

bool IsArchive(int fd) {
  char head[262] = {};
  const size_t got = ReadFileAt(fd, reinterpret_cast<uint8_t*>(head), sizeof head, 0);
  for (const Signature& s : kSignatures) {
    if (got >= s.at + s.bytes.size() && std::string_view(head + s.at, s.bytes.size()) == s.bytes)
      return true;
  }
  return false;
}

UnpackedImage UnpackImage(const std::string& hostPath) {
  // First the entries' names, to know which is the image. The tar reader takes the zeros that
  // open an ISO 9660 image for the end of an empty archive: a compressed file in which no
  // archive format finds a file is one compressed image.
  std::vector<std::string> files;
  bool raw = false;
  for (;;) {
    ArchivePtr a = OpenArchive(hostPath, raw);
    const int status =
        ForEachFile(a.get(), raw, [&](archive_entry*, const char* name) { files.push_back(name); });
    if (!files.empty() || raw) {
      if (status != ARCHIVE_EOF) throw std::invalid_argument(Reason(hostPath, a.get()));
      break;
    }
    if (Api().archive_filter_count(a.get()) < 2) break;  // no compression around it
    raw = true;
  }
  // A compressed file's one entry is named as gunzip or unxz names what it writes: the file's
  // name without its last extension (a name in the gzip header is not always there).
  if (raw) {
    const std::string base = hostPath.substr(hostPath.rfind('/') + 1);
    files = {base.substr(0, base.rfind('.') == 0 || base.rfind('.') == std::string::npos
                                ? base.size()
                                : base.rfind('.'))};
  }
  // A sheet is the image, and the other files hold its tracks; otherwise the one image file,
  // or the one file a compressed file holds, whatever its name.
  std::vector<std::string> images;
  for (const std::string& f : files)
    if (IsSheetName(f)) images.push_back(f);
  if (images.empty()) {
    for (const std::string& f : files)
      if (IsImageName(f)) images.push_back(f);
  }
  if (images.empty() && files.size() == 1) images = files;
  if (images.empty()) throw std::invalid_argument(hostPath + ": holds no disc image");
  if (images.size() > 1) {
    std::string names;
    for (const std::string& i : images) names += (names.empty() ? "" : ", ") + i;
    throw std::invalid_argument(hostPath + ": holds several disc images: " + names);
  }
  const bool sheet = IsSheetName(images[0]);
  UnpackedImage unpacked;
  unpacked.name = images[0];
  try {
    ArchivePtr a = OpenArchive(hostPath, raw);
    const int status = ForEachFile(a.get(), raw, [&](archive_entry* entry, const char* path) {
      const std::string name = raw ? unpacked.name : path;
      if (name == unpacked.name && unpacked.fd < 0) {
        unpacked.fd = UnpackEntry(a.get(), entry, hostPath, name);
      } else if (sheet && !IsSheetName(name) && unpacked.beside.count(name) == 0) {
        unpacked.beside[name] = UnpackEntry(a.get(), entry, hostPath, name);
      }
    });
    if (status != ARCHIVE_EOF || unpacked.fd < 0)
      throw std::invalid_argument(Reason(hostPath, a.get()));
  } catch (...) {
    if (unpacked.fd >= 0) close(unpacked.fd);
    for (const auto& [name, fd] : unpacked.beside) close(fd);
    throw;
  }
  return unpacked;
}

}  // namespace dos
