// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/image/udf_disc.h"

#include <udfread/blockinput.h>
#include <udfread/udfread.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dos/image/udf_volume.h"
#include "dos/loaded_library.h"

namespace dos {
namespace {

// clang-format off
#define CATCONV_LIBUDFREAD_FUNCTIONS(F) \
  F(udfread_close) \
  F(udfread_closedir) \
  F(udfread_file_close) \
  F(udfread_file_openat) \
  F(udfread_file_read) \
  F(udfread_file_seek) \
  F(udfread_file_size) \
  F(udfread_init) \
  F(udfread_open_input) \
  F(udfread_opendir) \
  F(udfread_opendir_at) \
  F(udfread_readdir)
// clang-format on

CATCONV_LOADED_LIBRARY(Libudfread, Udfread, CATCONV_LIBUDFREAD_SONAME, "a UDF disc",
                       CATCONV_LIBUDFREAD_FUNCTIONS)

// libudfread reports what it cannot read on standard error, which belongs to the program:
// while the library runs, standard error is a stream that keeps nothing. Swapping the stream
// costs no call to the host, which a file read through the library makes often.
ssize_t KeepNothing(void*, const char*, size_t size) {
  return static_cast<ssize_t>(size);
}

template <typename Call>
auto Quietly(Call call) {
  static FILE* const nowhere = fopencookie(nullptr, "w", {nullptr, KeepNothing, nullptr, nullptr});
  FILE* const program = stderr;
  if (nowhere != nullptr) stderr = nowhere;
  auto result = call();
  stderr = program;
  return result;
}

}  // namespace

// The library reads its blocks through this, from the cached sectors.
struct UdfDisc::Input {
  udfread_block_input input{};  // first, so that the library's pointer is this one's
  UdfDisc* disc = nullptr;

  static int Read(udfread_block_input* in, uint32_t lba, void* buffer, uint32_t blocks, int) {
    UdfDisc* disc = reinterpret_cast<Input*>(in)->disc;
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < blocks; ++i) {
      const auto instead = disc->rewritten_.find(uint64_t{lba} + i);
      const uint8_t* sector = instead != disc->rewritten_.end()
                                  ? instead->second.data()
                                  : disc->sectors_.Sector(uint64_t{lba} + i);
      if (sector == nullptr) return static_cast<int>(i);
      std::memcpy(out + size_t{i} * Medium::kSectorBytes, sector, Medium::kSectorBytes);
    }
    return static_cast<int>(blocks);
  }
};

namespace {

// The bytes of one file, through the library's own handle on it.
class UdfFileReader : public DiscFileReader {
 public:
  UdfFileReader(std::shared_ptr<UdfDisc> disc, UDFFILE* file, uint32_t size)
      : disc_(std::move(disc)), file_(file), size_(size) {}
  ~UdfFileReader() override {
    Quietly([&] {
      Udfread().udfread_file_close(file_);
      return 0;
    });
  }
  UdfFileReader(const UdfFileReader&) = delete;
  UdfFileReader& operator=(const UdfFileReader&) = delete;

  uint32_t Size() const override { return size_; }

  ErrorOrVoid Read(uint32_t offset, uint8_t* out, uint32_t count) override {
    if (position_ != int64_t{offset}) {
      position_ = Quietly([&] { return Udfread().udfread_file_seek(file_, offset, UDF_SEEK_SET); });
      if (position_ != int64_t{offset}) return DosError::kReadFault;
    }
    for (uint32_t done = 0; done < count;) {
      const ssize_t got =
          Quietly([&] { return Udfread().udfread_file_read(file_, out + done, count - done); });
      if (got <= 0) {
        position_ = -1;
        return DosError::kReadFault;
      }
      done += static_cast<uint32_t>(got);
      position_ += got;
    }
    return Unit{};
  }

 private:
  std::shared_ptr<UdfDisc> disc_;  // the library's reading of the volume, which the file needs
  UDFFILE* file_;
  uint32_t size_;
  int64_t position_ = 0;
};

}  // namespace

bool UdfDisc::Alone(Medium& medium) {
  bool udf = false;
  uint8_t descriptor[Medium::kSectorBytes];
  for (uint32_t d = 0; d < 32; ++d) {
    if (medium.Read(uint64_t{medium.SessionStart()} + 16 + d, 1, descriptor) != 1) break;
    const std::string_view id(reinterpret_cast<const char*>(descriptor) + 1, 5);
    if (id == "CD001") return false;
    udf = udf || id == "NSR02" || id == "NSR03";
  }
  return udf;
}

UdfDisc::UdfDisc(std::unique_ptr<Medium> medium, const CodePage& codePage)
    : sectors_(std::move(medium)), codePage_(&codePage), input_(std::make_unique<Input>()) {
  input_->input.read = Input::Read;
  input_->disc = this;
}

UdfDisc::~UdfDisc() {
  Quietly([&] {
    for (auto& [path, directory] : directories_) Udfread().udfread_closedir(directory.handle);
    if (udf_ != nullptr) Udfread().udfread_close(udf_);
    return 0;
  });
}

std::shared_ptr<UdfDisc> UdfDisc::Open(std::unique_ptr<Medium> medium, std::string& reason,
                                       const CodePage& codePage) {
  std::shared_ptr<UdfDisc> disc(new UdfDisc(std::move(medium), codePage));
  disc->udf_ = Udfread().udfread_init();
  if (disc->udf_ == nullptr) throw std::bad_alloc();
  std::optional<std::map<uint64_t, std::vector<uint8_t>>> whole = SparableAsWhole(disc->sectors_);
  if (!whole) {
    reason = kSparingMoved;
    return nullptr;
  }
  disc->rewritten_ = std::move(*whole);
  if (Quietly([&] { return Udfread().udfread_open_input(disc->udf_, &disc->input_->input); }) < 0) {
    reason = WhyNoVolume(disc->sectors_);
    return nullptr;
  }
  if (disc->Listed(RootPath()).IsError()) {
    reason = "not a readable UDF disc (its root directory cannot be read)";
    return nullptr;
  }
  return disc;
}

ErrorOr<UdfDisc::Directory*> UdfDisc::Listed(const std::string& path) {
  auto found = directories_.find(path);
  if (found != directories_.end()) return &found->second;
  if (unreadable_.count(path) != 0) return DosError::kReadFault;
  UDFDIR* handle = nullptr;
  if (path == RootPath()) {
    handle = Quietly([&] { return Udfread().udfread_opendir(udf_, "/"); });
  } else {
    const size_t slash = path.rfind('/', path.size() - 2);
    ErrorOr<Directory*> parent = Listed(path.substr(0, slash + 1));
    if (!parent.IsError()) {
      const std::string name = path.substr(slash + 1, path.size() - slash - 2);
      handle = Quietly(
          [&] { return Udfread().udfread_opendir_at(parent.Value()->handle, name.c_str()); });
    }
  }
  if (handle == nullptr) {
    unreadable_.insert(path);
    return DosError::kReadFault;
  }
  Directory listed{handle, {}, NameIndex(*codePage_)};
  udfread_dirent dirent{};
  while (Quietly([&] { return Udfread().udfread_readdir(handle, &dirent); }) != nullptr) {
    const std::string_view name = dirent.d_name == nullptr ? "" : dirent.d_name;
    // Symbolic links and devices are no files a CD-ROM drive shows.
    if (name.empty() || name == "." || name == ".." ||
        (dirent.d_type != UDF_DT_DIR && dirent.d_type != UDF_DT_REG))
      continue;
    listed.entries.push_back({std::string(name), dirent.d_type == UDF_DT_DIR});
  }
  for (uint32_t i = 0; i < listed.entries.size(); ++i)
    listed.names.Insert(listed.entries[i].name, i);
  return &directories_.emplace(path, std::move(listed)).first->second;
}

ErrorOr<std::vector<std::string>> UdfDisc::List(const std::string& directory) {
  ErrorOr<Directory*> listed = Listed(directory);
  if (listed.IsError()) return listed.Error();
  return NamesOf(listed.Value()->entries);
}

ErrorOr<std::vector<std::string>> UdfDisc::Matching(const std::string& directory,
                                                    std::string_view part) {
  ErrorOr<Directory*> listed = Listed(directory);
  if (listed.IsError()) return listed.Error();
  return listed.Value()->names.Matching(part);
}

ErrorOr<const DiscEntry*> UdfDisc::Find(const std::string& directory, const std::string& name,
                                        bool) {
  ErrorOr<Directory*> listed = Listed(directory);
  if (listed.IsError()) return listed.Error();
  // A UDF directory holds each name once.
  const std::vector<uint32_t> tags = listed.Value()->names.TagsOf(name);
  return tags.empty() ? nullptr : &listed.Value()->entries[tags.front()];
}

ErrorOr<std::unique_ptr<DiscFileReader>> UdfDisc::Open(const std::string& directory,
                                                       const DiscEntry& file) {
  ErrorOr<Directory*> listed = Listed(directory);
  if (listed.IsError()) return listed.Error();
  UDFFILE* handle = Quietly(
      [&] { return Udfread().udfread_file_openat(listed.Value()->handle, file.name.c_str()); });
  if (handle == nullptr) return DosError::kReadFault;
  const int64_t size = Quietly([&] { return Udfread().udfread_file_size(handle); });
  if (size < 0) {
    Quietly([&] {
      Udfread().udfread_file_close(handle);
      return 0;
    });
    return DosError::kReadFault;
  }
  // DOS counts a file's bytes in 32 bits: a larger file is read as far as that reaches.
  return std::unique_ptr<DiscFileReader>(std::make_unique<UdfFileReader>(
      shared_from_this(), handle, static_cast<uint32_t>(std::min<int64_t>(size, UINT32_MAX))));
}

}  // namespace dos
