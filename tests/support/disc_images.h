// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Disc images for the image drive's tests, built with xorriso and genisoimage from small trees
// in a temporary folder, and turned into other media by tests/media/make_media.py. Nothing
// binary is kept in the repository.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dos/image/image_drive.h"
#include "support/command_run.h"
#include "support/temp_dir.h"

namespace image_test {

// The kinds of image a collection comes on, by the names they give.
enum class ImageKind { kPlainLevel1, kJoliet, kRockRidge, kRockRidgeAndJoliet };
const char* KindName(ImageKind kind);

// True when xorriso is on the PATH; the image tests skip themselves otherwise.
bool HaveXorriso();
inline constexpr const char* kNoXorriso =
    "xorriso is not installed: image drive tests skipped (scripts/install-deps installs it)";

// A temporary folder for trees and images, removed with everything in it when the object goes.
class TempFolder : public support::TempDir {
 public:
  TempFolder() : TempDir("image") {}
};

// Writes the collection the whole runs convert into tree: catalogue names in lower and mixed
// case on the medium, one in a subdirectory (its list, DIR, is each test's own).
void WriteSampleCatalogues(const support::TempDir& tree);

// Whole runs of the command on such a collection, each in a fresh current directory in `work`
// that holds the exemption list (entry 5) and the folder SUB the subdirectory's copy goes to.
class SampleRuns {
 public:
  explicit SampleRuns(const support::TempDir& work) : work_(work) {}
  std::string FreshDirectory();
  // A run with drive E on `drive`, traced; its DOS calls into *trace when asked.
  support::CommandOutcome Run(const std::string& drive, std::string* trace = nullptr);

 private:
  const support::TempDir& work_;
  int runs_ = 0;
};

// Builds an image of the tree at treePath into imagePath; false when xorriso fails.
bool BuildImage(const std::string& treePath, ImageKind kind, const std::string& imagePath);
// Runs a program found on the PATH with its output discarded; true for exit status 0.
bool RunTool(const std::vector<std::string>& args);
// The same with genisoimage -R, which relocates directories deeper than eight levels.
bool BuildDeepImage(const std::string& treePath, const std::string& imagePath);
// Builds a disc with UDF alone holding the tree: mkudffs makes the empty volume of that UDF
// revision ("2.01") for that kind of medium ("hd", "cdrw", "dvdrw"), and udfclient copies the
// tree in, with no mount. False when either tool is missing or fails.
bool BuildUdfImage(const std::string& treePath, const std::string& revision,
                   const std::string& media, const std::string& imagePath);
inline constexpr const char* kNoUdfTools =
    "mkudffs or udfclient is not installed (scripts/install-deps installs udftools, udfclient)";
// Runs tests/media/make_media.py with these arguments; true when it succeeds.
bool MakeMedia(const std::vector<std::string>& args);

// The first sector of the directory `name` in the root of the plain ISO 9660 image held in
// bytes, or of the root itself when name is empty. The tree is the one whose volume descriptor
// lies in sector `descriptor` (17 holds xorriso's Joliet one, whose names are UCS-2: Ucs2()).
uint32_t DirectoryExtent(const std::string& bytes, const std::string& name,
                         uint32_t descriptor = 16);
// A name of ASCII characters as Joliet records it, two bytes a character, high byte first.
std::string Ucs2(const std::string& name);

// What an open file holds, read in 128-byte pieces as the system reads.
std::string ReadAll(dos::OpenFile& file);
// The contents of the file the drive opens by these parts, or "error N" for the DOS error N of
// the open.
std::string Opened(dos::Drive& drive, const dos::DosParts& parts);

using support::ReadHostFile;
using support::WriteHostFile;

}  // namespace image_test
