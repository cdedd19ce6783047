#pragma once
// Disc images for the image drive's tests, built with xorriso from small trees in a
// temporary folder. Nothing binary is kept in the repository.
#include <map>
#include <string>

namespace image_test {

// The kinds of image a collection comes on, by the names they give.
enum class ImageKind { kPlainLevel1, kJoliet, kRockRidge, kRockRidgeAndJoliet };
const char* KindName(ImageKind kind);

// True when xorriso is on the PATH; the image tests skip themselves otherwise.
bool HaveXorriso();
inline constexpr const char* kNoXorriso =
    "xorriso is not installed: image drive tests skipped (scripts/install-deps installs it)";

// A temporary folder, removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  // Writes a file (path relative to the folder, "/" between parts), making its folders.
  void Write(const std::string& relative, const std::string& bytes) const;

 private:
  std::string path_;
};

// Builds an image of the tree at treePath into imagePath; false when xorriso fails.
bool BuildImage(const std::string& treePath, ImageKind kind, const std::string& imagePath);

std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);

}  // namespace image_test
