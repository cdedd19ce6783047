// SPDX-License-Identifier: GPL-3.0-or-later
#include "temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace support {
namespace {

std::filesystem::path Base(Medium medium) {
  const char* tmpdir = std::getenv("TMPDIR");
  if (medium == kInMemory && !(tmpdir && *tmpdir) && std::filesystem::is_directory("/dev/shm")) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

}  // namespace

TempDir::TempDir(const std::string& what, Medium medium) {
  std::string pattern = (Base(medium) / ("catconv-" + what + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only directories behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, std::string_view content) const {
  WriteHostFile(Path(relative), content);
}

std::string TempDir::Read(const std::string& relative) const {
  return ReadHostFile(Path(relative));
}

bool TempDir::Exists(const std::string& relative) const {
  return std::filesystem::exists(Path(relative));
}

void TempDir::MakeDir(const std::string& relative) const {
  std::filesystem::create_directories(Path(relative));
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
  const std::filesystem::path p = path;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool HostFileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace support
