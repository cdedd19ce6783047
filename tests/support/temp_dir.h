// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Scratch directories and host files for the tests: the one place that makes a scratch
// directory and the one way to write and read back host files.
//
//   support::TempDir dir;                     // or TempDir("fuzz", support::kInMemory)
//   dir.Write("DIR", "A.DIR\r\n");            // creates parent directories as needed
//   std::string s = dir.Read("A.DIR");
//   dir.Path() / dir.Path("SUB/X.TXT")        // host paths
//   support::ReadHostFile(path)               // any host file, "" when it cannot be read
#include <string>
#include <string_view>

namespace support {

// Where a scratch directory lies: under TMPDIR (or /tmp), or in memory (/dev/shm, unless
// TMPDIR says otherwise) for runs that write and remove files many thousand times a second.
enum Medium { kOnDisc, kInMemory };

class TempDir {
 public:
  // Named catconv-<what>-XXXXXX.
  explicit TempDir(const std::string& what = "test", Medium medium = kOnDisc);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string Path(const std::string& relative) const { return path_ + "/" + relative; }

  void Write(const std::string& relative, std::string_view content) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeDir(const std::string& relative) const;

 private:
  std::string path_;
};

// The whole content of a host file ("" when it cannot be read).
std::string ReadHostFile(const std::string& path);
// Writes a host file, with the directories it lies in; throws when it cannot.
void WriteHostFile(const std::string& path, std::string_view bytes);
bool HostFileExists(const std::string& path);

}  // namespace support
