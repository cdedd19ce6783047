// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/loaded_library.h"
#include "dos/media/gzip_stream.h"
#include "dos/media/media_kinds.h"
#include "dos/media/not_a_disc.h"
#include "dos/media/regular_file.h"
#include "dos/media/sector_file_medium.h"
#include "dos/media/unpack_folder.h"
#include "dos/message_text.h"

namespace dos {
namespace {

// libarchive is loaded when the first archive is met rather than linked: with libxml2 and ICU,
// which it brings along, it would cost every run some 4 MB and a few milliseconds at its start.
// clang-format off
#define CATCONV_LIBARCHIVE_FUNCTIONS(F) \
  F(archive_entry_filetype) \
  F(archive_entry_pathname) \
  F(archive_entry_size) \
  F(archive_entry_size_is_set) \
  F(archive_error_string) \
  F(archive_read_data) \
  F(archive_read_free) \
  F(archive_read_new) \
  F(archive_read_next_header) \
  F(archive_read_open1) \
  F(archive_read_set_callback_data) \
  F(archive_read_set_read_callback) \
  F(archive_read_set_seek_callback) \
  F(archive_read_set_skip_callback) \
  F(archive_read_support_filter_all) \
  F(archive_read_support_format_7zip) \
  F(archive_read_support_format_raw) \
  F(archive_read_support_format_tar) \
  F(archive_read_support_format_zip) \
  F(archive_set_error)
// clang-format on

CATCONV_LOADED_LIBRARY(Libarchive, Api, CATCONV_LIBARCHIVE_SONAME, "an archive",
                       CATCONV_LIBARCHIVE_FUNCTIONS)

struct Signature {
  uint64_t at;
  std::string_view bytes;
};
// Archives that hold files: zip, 7z, and a tar's "ustar" (POSIX and GNU).
constexpr Signature kArchives[] = {
    {0, std::string_view("PK\x03\x04", 4)},
    {0, std::string_view("7z\xBC\xAF\x27\x1C", 6)},
    {257, std::string_view("ustar", 5)},
};
// Compressed files, which hold one file or a tar: gzip, xz, bzip2, zstd.
constexpr Signature kCompressed[] = {
    {0, std::string_view("\x1F\x8B", 2)},
    {0, std::string_view("\xFD"
                         "7zXZ\x00",
                         6)},
    {0, std::string_view("BZh", 3)},
    {0, std::string_view("\x28\xB5\x2F\xFD", 4)},
};

bool HasSignature(int fd, const auto& signatures) {
  char head[262] = {};
  const size_t got = ReadFileAt(fd, reinterpret_cast<uint8_t*>(head), sizeof head, 0);
  return std::any_of(std::begin(signatures), std::end(signatures), [&](const Signature& s) {
    return got >= s.at + s.bytes.size() && std::string_view(head + s.at, s.bytes.size()) == s.bytes;
  });
}

// The names a disc image goes by, an archive's among them: an image packed once more.
bool IsImageName(std::string_view name) {
  return IsMediumOf(name, {MediumKind::kSectors, MediumKind::kNero, MediumKind::kArchive,
                           MediumKind::kCompressed});
}

// What libarchive reads: the file's bytes, or for a gzip file its data inflated and checked.
class Input {
 public:
  explicit Input(int fd) : fd_(fd), buffer_(1 << 20) {
    if (IsGzip(fd)) gzip_ = std::make_unique<GzipStream>(fd);
    struct stat st {};
    size_ = fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  bool Seekable() const { return gzip_ == nullptr; }

  static la_ssize_t Read(archive* a, void* self, const void** block) {
    Input& in = *static_cast<Input*>(self);
    *block = in.buffer_.data();
    if (in.gzip_ != nullptr) {
      const ssize_t got = in.gzip_->Read(in.buffer_.data(), in.buffer_.size());
      if (got < 0) Api().archive_set_error(a, EILSEQ, "%s", in.gzip_->Why().c_str());
      return got;
    }
    const size_t got = ReadFileAt(in.fd_, in.buffer_.data(), in.buffer_.size(), in.at_);
    if (got == 0 && in.at_ < in.size_) {
      Api().archive_set_error(a, errno, "%s", HostReason(errno).c_str());
      return -1;
    }
    in.at_ += got;
    return static_cast<la_ssize_t>(got);
  }
  static la_int64_t Skip(archive*, void* self, la_int64_t request) {
    Input& in = *static_cast<Input*>(self);
    const uint64_t skipped =
        std::min<uint64_t>(static_cast<uint64_t>(request), in.size_ - std::min(in.at_, in.size_));
    in.at_ += skipped;
    return static_cast<la_int64_t>(skipped);
  }
  static la_int64_t Seek(archive*, void* self, la_int64_t offset, int whence) {
    Input& in = *static_cast<Input*>(self);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(in.at_)
                                              : static_cast<int64_t>(in.size_);
    if (base + offset < 0) return ARCHIVE_FATAL;
    in.at_ = static_cast<uint64_t>(base + offset);
    return static_cast<la_int64_t>(in.at_);
  }

 private:
  int fd_;
  uint64_t at_ = 0, size_ = 0;
  std::unique_ptr<GzipStream> gzip_;
  std::vector<uint8_t> buffer_;
};

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

std::string Damaged(const std::string& name, archive* a) {
  const char* error = a != nullptr ? Api().archive_error_string(a) : nullptr;
  return name + ": damaged archive (" +
         (error != nullptr ? std::string("libarchive: ") + error : "cut short") + ")";
}

enum class Formats { kArchives, kTar, kRaw };

// The file open as fd read as `formats`: the archives that hold files, or in a compressed
// file a tar or its one file (libarchive's raw format). libarchive's readers of disc file
// systems (ISO 9660) are left out: the image itself is wanted, not the files on it. *opened
// says whether the formats fit.
ArchivePtr OpenArchive(Input& input, Formats formats, bool* opened) {
  ArchivePtr a(Api().archive_read_new(), Api().archive_read_free);
  Api().archive_read_support_filter_all(a.get());
  if (formats == Formats::kRaw) {
    Api().archive_read_support_format_raw(a.get());
  } else {
    Api().archive_read_support_format_tar(a.get());
    if (formats == Formats::kArchives) {
      Api().archive_read_support_format_zip(a.get());
      Api().archive_read_support_format_7zip(a.get());
    }
  }
  Api().archive_read_set_callback_data(a.get(), &input);
  Api().archive_read_set_read_callback(a.get(), Input::Read);
  if (input.Seekable()) {
    Api().archive_read_set_skip_callback(a.get(), Input::Skip);
    Api().archive_read_set_seek_callback(a.get(), Input::Seek);
  }
  *opened = Api().archive_read_open1(a.get()) == ARCHIVE_OK;
  return a;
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

// Enough of an image's start to find its first volume descriptor in any layout of sectors.
constexpr uint64_t kHeadBytes =
    17 * (SectorFileMedium::kRawSectorBytes + SectorFileMedium::kSubchannelBytes);

// Where the image in fd ends by its own records: the volume space of the ISO 9660 volume whose
// primary descriptor lies in sector 16, in the file's layout of sectors; nullopt when it has
// none there.
constexpr char kPrimaryDescriptor[] =
    "\x01"
    "CD001";

std::optional<uint64_t> VolumeEnd(int fd) {
  SectorLayout layout;
  try {
    layout = SectorFileMedium::LayoutByContent(fd, "");
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
  uint8_t pvd[132];
  const uint64_t at = uint64_t{16} * layout.stride + layout.dataAt;
  if (ReadFileAt(fd, pvd, sizeof pvd, at) != sizeof pvd ||
      std::memcmp(pvd, kPrimaryDescriptor, sizeof kPrimaryDescriptor - 1) != 0)
    return std::nullopt;
  const uint64_t sectors = pvd[80] | pvd[81] << 8 | pvd[82] << 16 | uint64_t{pvd[83]} << 24;
  const uint32_t blockBytes = pvd[128] | pvd[129] << 8;
  if (blockBytes != Medium::kSectorBytes || sectors <= 16) return std::nullopt;
  return sectors * layout.stride;
}

// Whether what fd holds is a disc image by its content, or an archive again.
bool LooksLikeImage(int fd) {
  return LooksLikeADisc(fd) || IsArchive(fd);
}

// One pass over an archive's entries, each regular file's data read (and so checked) to its
// end, as much of it as asked written to a file.
class Walk {
 public:
  Walk(Input& input, Formats formats, const std::string& name)
      : a_(OpenArchive(input, formats, &opened_)), name_(name) {}
  bool Opened() const { return opened_; }
  // Throws for an archive that did not open, or one whose end is not where the walk is.
  void ExpectOpened() const {
    if (!opened_) throw std::invalid_argument(Damaged(name_, a_.get()));
  }
  void ExpectEnd() {
    if (Next()) throw std::invalid_argument(Damaged(name_, a_.get()));
  }

  // The next regular file with a name, or false at the archive's end; throws for a damaged one.
  bool Next() {
    for (;;) {
      const int status = Api().archive_read_next_header(a_.get(), &entry_);
      if (status == ARCHIVE_EOF) return false;
      if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
        throw std::invalid_argument(Damaged(name_, a_.get()));
      const char* path = Api().archive_entry_pathname(entry_);
      if (path == nullptr) continue;
      if (Api().archive_entry_filetype(entry_) == AE_IFREG || Raw()) {
        path_ = path;
        return true;
      }
    }
  }
  bool Raw() const { return raw_; }
  void SetRaw(bool raw) { raw_ = raw; }
  const std::string& Path() const { return path_; }
  uint64_t Size() const {
    return Api().archive_entry_size_is_set(entry_)
               ? static_cast<uint64_t>(Api().archive_entry_size(entry_))
               : 0;
  }
  // Reads the entry's data; writes the first `keep` bytes of it into a new unnamed file, whose
  // descriptor it returns (-1 with keep 0: nothing written). keep kImageEnd: to the end that
  // the image's own records give.
  static constexpr uint64_t kImageEnd = UINT64_MAX;
  static constexpr uint64_t kAll = UINT64_MAX - 1;
  int Read(const std::string& what, uint64_t keep);

 private:
  bool opened_ = false;  // set as a_ is made
  ArchivePtr a_;
  std::string name_;
  archive_entry* entry_ = nullptr;
  std::string path_;
  bool raw_ = false;
};

int Walk::Read(const std::string& what, uint64_t keep) {
  int fd = -1;
  auto fail = [&](const std::string& reason) {
    if (fd >= 0) close(fd);
    throw std::invalid_argument(reason);
  };
  const std::string noRoom =
      "TMPDIR " + UnpackFolder() + " has no room to unpack " + what + " from " + name_;
  if (keep != 0) {
    fd = UnnamedFile();
    if (fd < 0) {
      fail("TMPDIR " + UnpackFolder() + ": " + HostReason(errno) + " (needed to unpack " + name_ +
           ")");
    }
  }
  const int64_t size = static_cast<int64_t>(Size());
  // What is only read to check it is not said to be unpacked.
  Progress progress(
      (keep == 0 ? "checking " + what + " in " : "unpacking " + what + " from ") + name_, size);
  uint64_t done = 0;
  bool endKnown = keep != kImageEnd;
  static thread_local std::vector<char> buffer(1 << 20);
  for (;;) {
    const la_ssize_t got = Api().archive_read_data(a_.get(), buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) fail(Damaged(name_, a_.get()));
    const uint64_t wanted = keep == kImageEnd ? UINT64_MAX : keep;
    if (fd >= 0 && done < wanted) {
      const size_t count =
          static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(got), wanted - done));
      if (count > RoomBeside(fd)) fail(noRoom);
      for (size_t put = 0; put < count;) {
        const ssize_t n = write(fd, buffer.data() + put, count - put);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          const int error = errno;
          fail(error == ENOSPC || error == EDQUOT || error == EFBIG
                   ? noRoom
                   : "TMPDIR " + UnpackFolder() + ": " + HostReason(error));
        }
        put += static_cast<size_t>(n);
      }
    }
    done += static_cast<uint64_t>(got);
    if (!endKnown && done >= kHeadBytes) {
      endKnown = true;
      if (const std::optional<uint64_t> end = VolumeEnd(fd)) keep = *end;
      if (keep != kImageEnd && done > keep && ftruncate(fd, static_cast<off_t>(keep)) != 0)
        fail(noRoom);
    }
    progress.Done(done);
  }
  return fd;
}

// How much of the image `entry` is unpacked: a Nero image whole, since its footer lies past
// its tracks; any other to the end of its volume.
uint64_t ImageKept(const std::string& entry) {
  return IsMediumOf(entry, {MediumKind::kNero}) ? Walk::kAll : Walk::kImageEnd;
}

// A compressed file's one entry is named as gunzip or unxz names what it writes: the file's
// name without its last extension (a name in the gzip header is not always there).
std::string RawEntryName(const std::string& name) {
  const std::string base = name.substr(name.rfind('/') + 1);
  const size_t dot = base.rfind('.');
  return base.substr(0, dot == 0 || dot == std::string::npos ? base.size() : dot);
}

std::string Listed(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return list;
}

UnpackedImage Unpack(int fd, const std::string& name, const std::string& stored,
                     const SheetOpener& openSheet, const std::string& member, int depth);

// How to choose `first` among the images of the archive `name`: as a drive's path names a member
// (SplitArchiveMember); not within an archive inside another.
std::string Choosing(const std::string& name, const std::string& first, int depth) {
  return depth == 0 ? "; name one as " + name + ":" + first : "";
}

// The image unpacked from the archive `name`: an archive within it is unpacked in turn, once;
// a file that no name and no content shows to be an image is none.
UnpackedImage Finish(UnpackedImage image, const std::string& name, const SheetOpener& openSheet,
                     int depth) {
  if (depth == 0 && IsArchive(image.fd))
    return Unpack(image.fd, image.name, image.entry, openSheet, "", 1);
  if (!IsImageName(image.entry) && !LooksLikeImage(image.fd))
    throw std::invalid_argument(name + ": holds no disc image");
  return image;
}

// Unpacks the image of the archive open as fd, named `name` in messages and stored as `stored`
// (a host path, or an entry's name in the archive around it).
UnpackedImage Unpack(int fd, const std::string& name, const std::string& stored,
                     const SheetOpener& openSheet, const std::string& member, int depth) {
  UnpackedImage image;
  // A compressed file holds a tar or one file; the tar reader takes the zeros that open an ISO
  // 9660 image for an empty archive, and finds nothing in one that opens otherwise.
  const bool archived = HasSignature(fd, kArchives);
  if (!archived && !HasSignature(fd, kCompressed))
    throw std::invalid_argument(name + ": not an archive");
  bool raw = false;
  if (!archived) {
    Input input(fd);
    Walk tar(input, Formats::kTar, name);
    raw = !tar.Opened() || [&] {
      try {
        return !tar.Next();
      } catch (const std::invalid_argument&) {
        return true;
      }
    }();
  }
  if (raw) {
    Input again(fd);
    Walk walk(again, Formats::kRaw, name);
    walk.SetRaw(true);
    walk.ExpectOpened();
    if (!walk.Next()) throw std::invalid_argument(name + ": holds no disc image");
    image.entry = member.empty() ? RawEntryName(stored) : member;
    image.name = name + ": " + image.entry;
    image.fd = walk.Read(image.entry, ImageKept(image.entry));
    walk.ExpectEnd();
    return Finish(std::move(image), name, openSheet, depth);
  }

  // First the entries' names, and the text of every sheet among them.
  std::vector<std::string> sheets, images;
  std::vector<std::pair<std::string, int>> sheetFiles;
  // The sheets read so far are closed however the walk ends, an archive damaged after them too.
  struct Closer {
    std::vector<std::pair<std::string, int>>& files;
    ~Closer() {
      for (const auto& f : files)
        if (f.second >= 0) close(f.second);
    }
  } closer{sheetFiles};
  {
    Input first(fd);
    Walk walk(first, archived ? Formats::kArchives : Formats::kTar, name);
    walk.ExpectOpened();
    while (walk.Next()) {
      const std::string& path = walk.Path();
      if (IsSheetName(path) && (member.empty() || member == path)) {
        sheets.push_back(path);
        sheetFiles.emplace_back(path, walk.Read(path, Walk::kAll));
        continue;
      }
      image.members.Add(path, walk.Size());
      if (IsImageName(path)) images.push_back(path);
    }
  }
  std::string chosen = member;
  if (!member.empty()) {
    const bool held =
        std::any_of(sheets.begin(), sheets.end(), [&](auto& s) { return s == member; }) ||
        std::any_of(image.members.All().begin(), image.members.All().end(),
                    [&](auto& m) { return m.name == member; });
    if (!held) throw std::invalid_argument(name + ": has no member " + member);
  } else if (sheets.size() + images.size() > 1 && sheets.size() != 1) {
    std::vector<std::string> all = sheets;
    all.insert(all.end(), images.begin(), images.end());
    throw std::invalid_argument(name + ": holds several disc images: " + Listed(all) +
                                Choosing(name, all[0], depth));
  } else if (sheets.size() == 1) {
    chosen = sheets[0];
  } else if (images.size() == 1) {
    chosen = images[0];
  } else if (image.members.All().size() == 1) {
    chosen = image.members.All()[0].name;
  } else {
    throw std::invalid_argument(name + ": holds no disc image");
  }
  image.entry = chosen;
  image.name = name + ": " + chosen;
  image.sheet = IsSheetName(chosen);

  if (image.sheet) {
    // The sheet is read once with its files standing in, to learn which they are.
    const auto text = std::find_if(sheetFiles.begin(), sheetFiles.end(),
                                   [&](auto& f) { return f.first == chosen; });
    image.fd = std::exchange(text->second, -1);
    SheetSource source(image.name);
    source.entry = chosen;
    source.fd = image.fd;
    source.members = &image.members;
    image.members.BeginStandIns();
    try {
      openSheet(source);
    } catch (const std::invalid_argument&) {
      // The sheet is read again when its files are there, and says then what is wrong.
    }
    image.members.EndStandIns();
    std::vector<std::string> others;
    for (const ArchiveMembers::Member& m : image.members.All())
      if (!m.named && IsImageName(m.name)) others.push_back(m.name);
    if (!others.empty() && member.empty()) {
      others.insert(others.begin(), chosen);
      throw std::invalid_argument(name + ": holds a sheet and another image: " + Listed(others) +
                                  Choosing(name, chosen, depth));
    }
  }

  Input second(fd);
  Walk walk(second, archived ? Formats::kArchives : Formats::kTar, name);
  walk.ExpectOpened();
  bool found = image.sheet;
  while (walk.Next()) {
    const std::string& path = walk.Path();
    auto m = std::find_if(image.members.All().begin(), image.members.All().end(),
                          [&](const ArchiveMembers::Member& x) { return x.name == path; });
    if (image.sheet && m != image.members.All().end() && m->named && m->fd < 0) {
      m->fd = walk.Read(path, Walk::kAll);
    } else if (!image.sheet && !found && path == chosen) {
      found = true;
      image.fd = walk.Read(path, ImageKept(path));
    } else {
      walk.Read(path, 0);
    }
  }
  if (!found) throw std::invalid_argument(Damaged(name, nullptr));
  return image.sheet ? std::move(image) : Finish(std::move(image), name, openSheet, depth);
}

}  // namespace

bool SplitArchiveMember(const std::string& hostPath, std::string& archive, std::string& member) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) == 0) return false;
  const size_t colon = hostPath.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == hostPath.size()) return false;
  archive = hostPath.substr(0, colon);
  member = hostPath.substr(colon + 1);
  return stat(archive.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsArchive(int fd) {
  return HasSignature(fd, kArchives) || HasSignature(fd, kCompressed);
}

UnpackedImage::UnpackedImage(UnpackedImage&& other) noexcept
    : name(std::move(other.name)),
      entry(std::move(other.entry)),
      fd(other.fd),
      sheet(other.sheet),
      members(std::move(other.members)) {
  other.fd = -1;
}

UnpackedImage::~UnpackedImage() {
  if (fd >= 0) close(fd);
}

UnpackedImage UnpackImage(const std::string& hostPath, const SheetOpener& openSheet,
                          const std::string& member) {
  const RegularFile file = OpenRegularFile(hostPath);
  if (file.fd < 0) throw std::invalid_argument(hostPath + ": " + file.why);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{file.fd};
  return Unpack(file.fd, hostPath, hostPath, openSheet, member, 0);
}

}  // namespace dos
