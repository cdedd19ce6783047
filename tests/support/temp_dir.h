#pragma once
// A temporary directory for one test, removed with everything in it at the end.
//
//   support::TempDir dir;
//   dir.Write("DIR", "A.DIR\r\n");          // creates parent directories as needed
//   std::string s = dir.Read("A.DIR");
//   dir.Path() / dir.Path("SUB/X.TXT")      // host paths
#include <string>

namespace support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string Path(const std::string& relative) const { return path_ + "/" + relative; }

  void Write(const std::string& relative, const std::string& content) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeDir(const std::string& relative) const;

 private:
  std::string path_;
};

// The whole content of a host file ("" when it cannot be read).
std::string ReadHostFile(const std::string& path);

}  // namespace support
