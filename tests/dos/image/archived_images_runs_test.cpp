// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs of the command on images as downloads hold them: compressed whatever their first
// bytes, inside archives inside archives, a sheet among other files; and on archives that are
// damaged, cut short or that hide far more behind the image than the image itself. A run that
// reads is the folder's, to the byte; one that cannot is one line naming the archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/command_run.h"
#include "support/disc_images.h"
#include "support/dump_runs.h"

namespace {

namespace fs = std::filesystem;
using image_test::DumpRuns;
using image_test::ReadHostFile;
using image_test::RunTool;
using image_test::WriteHostFile;
using support::CommandOutcome;

// The file at path compressed by `tool` beside it (the original kept); the new file's path.
std::string Compressed(const std::string& tool, const std::string& path) {
  if (tool == "gzip") return RunTool({"gzip", "-k", "-f", "-9", path}) ? path + ".gz" : "";
  if (tool == "xz") return RunTool({"xz", "-k", "-f", "-0", path}) ? path + ".xz" : "";
  if (tool == "bzip2") return RunTool({"bzip2", "-k", "-f", path}) ? path + ".bz2" : "";
  return RunTool({"zstd", "-q", "-f", path}) ? path + ".zst" : "";
}

constexpr const char* kCompressors[] = {"gzip", "xz", "bzip2", "zstd"};

// Replaces every `from` in the text file at path by `to`.
void Rewrite(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = ReadHostFile(path);
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  WriteHostFile(path, text);
}

class ArchivedImageRuns : public DumpRuns {
 protected:
  void SetUp() override {
    DumpRuns::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    folder_ = runs_.Run(tree_.Path(), &folderTrace_);
    ASSERT_EQ(folder_.status, 0) << folder_;
  }

  // Each medium's run is the folder's, its DOS calls too.
  void ExpectEachLikeTheFolder(const std::vector<std::pair<std::string, std::string>>& media) {
    for (const auto& [what, path] : media) {
      ASSERT_FALSE(path.empty()) << what << ": not made";
      std::string trace;
      EXPECT_EQ(runs_.Run(path, &trace), folder_) << what;
      EXPECT_TRUE(trace == folderTrace_) << what << "\n" << trace;
    }
  }

  // Each medium's run is a usage error, one line that starts with its reason.
  void ExpectEachRefused(const std::vector<std::pair<std::string, std::string>>& media) {
    for (const auto& [path, reason] : media) {
      const CommandOutcome run =
          support::RunCatconv(runs_.FreshDirectory(), {"--drive", "E=" + path, "E"});
      EXPECT_EQ(run.status, 2) << path << "\n" << run;
      EXPECT_EQ(run.err.rfind("catconv: " + reason, 0), 0u) << path << "\n" << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(run.out, "") << path;
    }
  }

  CommandOutcome folder_;
  std::string folderTrace_;
};

// A hybrid image opens with a master boot record, a raw BIN with the sync pattern of its first
// sector: no zeros where the formats that hold files have their signatures.
TEST_F(ArchivedImageRuns, CompressedImagesOfAnyFirstBytesConvertLikeTheFolder) {
  const std::string hybrid = Alone("hybrid.iso") + "/hybrid.iso";
  std::string bytes = ReadHostFile(hybrid);
  const std::string bootCode = "\xFA\x33\xC0\x8E\xD0\xBC\x00\x7C\xFB";
  bytes.replace(0, bootCode.size(), bootCode);
  // One partition from sector 0 over the whole image, active, of type 17h, and the signature.
  const uint32_t sectors = static_cast<uint32_t>(bytes.size() / 512);
  std::string entry = "\x80\x00\x01\x00\x17\xFE\xFF\xFF";
  entry += std::string(4, '\0');
  for (int b = 0; b < 4; ++b) entry += static_cast<char>(sectors >> (8 * b));
  bytes.replace(446, entry.size(), entry);
  bytes.replace(510, 2, "\x55\xAA");
  WriteHostFile(hybrid, bytes);
  const std::string raw = work_.Path("raw/disc.bin");
  fs::create_directories(work_.Path("raw"));
  ASSERT_TRUE(image_test::MakeMedia({"raw", iso_, raw, "1"}));
  std::vector<std::pair<std::string, std::string>> media;
  for (const char* tool : kCompressors) {
    media.emplace_back(std::string("a hybrid image by ") + tool, Compressed(tool, hybrid));
    media.emplace_back(std::string("raw sectors by ") + tool, Compressed(tool, raw));
  }
  ExpectEachLikeTheFolder(media);
}

TEST_F(ArchivedImageRuns, ArchivesInArchivesAndTheirSheetsConvertLikeTheFolder) {
  const std::string w = work_.Path();
  std::vector<std::pair<std::string, std::string>> media;
  ASSERT_TRUE(RunTool({"tar", "cf", w + "/plain.tar", "-C", Alone("x.iso"), "x.iso"}));
  media.emplace_back("tar cf of an .iso", w + "/plain.tar");
  ASSERT_TRUE(RunTool({"tar", "cf", w + "/bare.tar", "-C", Alone("disc"), "disc"}));
  media.emplace_back("a .tar whose one file has no ending", w + "/bare.tar");
  const std::string inner = Alone("disc.iso");
  ASSERT_FALSE(Compressed("gzip", inner + "/disc.iso").empty());
  ASSERT_TRUE(RunTool({"tar", "cf", w + "/nested.tar", "-C", inner, "disc.iso.gz"}));
  media.emplace_back("a .tar holding an .iso.gz", w + "/nested.tar");
  const std::string seven = Alone("Disc.iso");
  ASSERT_TRUE(
      RunTool({"bsdtar", "--format", "7zip", "-cf", seven + "/disc.7z", "-C", seven, "Disc.iso"}));
  ASSERT_TRUE(RunTool({"zip", "-q", "-j", w + "/nested.zip", seven + "/disc.7z"}));
  media.emplace_back("a .zip holding a .7z", w + "/nested.zip");
  // A sheet in a folder of the archive naming its file in the folder above.
  const std::string up = Alone("x.iso");
  fs::create_directories(up + "/cue");
  ASSERT_TRUE(image_test::MakeMedia({"cue", iso_, up + "/cue/disc.cue", "1"}));
  fs::rename(up + "/cue/disc.bin", up + "/disc.bin");
  Rewrite(up + "/cue/disc.cue", "\"disc.bin\"", "\"../disc.bin\"");
  ASSERT_TRUE(RunTool(
      {"bsdtar", "--format", "zip", "-cf", w + "/up.zip", "-C", up, "cue/disc.cue", "disc.bin"}));
  media.emplace_back("a sheet naming ../disc.bin", w + "/up.zip");
  // A sheet written where case does not count.
  const std::string game = Alone("x.iso");
  ASSERT_TRUE(image_test::MakeMedia({"cue", iso_, game + "/Game.cue", "1"}));
  Rewrite(game + "/Game.cue", "\"Game.bin\"", "\"GAME.BIN\"");
  ASSERT_TRUE(RunTool({"bsdtar", "-cJf", w + "/game.tar.xz", "-C", game, "Game.bin", "Game.cue"}));
  media.emplace_back("Game.cue naming GAME.BIN for Game.bin", w + "/game.tar.xz");
  // A CloneCD sheet whose image is named in capitals, on a folder and in an archive.
  const std::string clone = work_.Path("clone");
  fs::create_directories(clone);
  ASSERT_TRUE(image_test::MakeMedia({"ccd", iso_, clone + "/Clone.ccd"}));
  fs::rename(clone + "/Clone.img", clone + "/CLONE.IMG");
  media.emplace_back("Clone.ccd beside CLONE.IMG", clone + "/Clone.ccd");
  ASSERT_TRUE(RunTool({"bsdtar", "-cf", w + "/clone.tar", "-C", clone, "CLONE.IMG", "Clone.ccd"}));
  media.emplace_back("a .tar of Clone.ccd and CLONE.IMG", w + "/clone.tar");
  // One image of two chosen by its name in the archive.
  const std::string two = Alone("one.iso");
  fs::copy_file(iso_, two + "/two.iso");
  ASSERT_TRUE(RunTool({"zip", "-q", "-j", w + "/two.zip", two + "/one.iso", two + "/two.iso"}));
  media.emplace_back("two.zip:two.iso", w + "/two.zip:two.iso");
  ExpectEachLikeTheFolder(media);
}

// One bit flipped where the stream holds the image's data, or where its end records the data's
// check and length; and archives cut short.
TEST_F(ArchivedImageRuns, ADamagedOrCutShortArchiveIsRefusedAsDamaged) {
  const std::string w = work_.Path();
  const std::string gz = Compressed("gzip", Alone("disc.iso") + "/disc.iso");
  ASSERT_TRUE(RunTool({"bsdtar", "-czf", w + "/disc.tar.gz", "-C", Alone("disc.iso"), "disc.iso"}));
  std::vector<std::pair<std::string, std::string>> refused;
  int made = 0;
  auto flip = [&](const std::string& path, size_t fromEnd, char bit) {
    std::string bytes = ReadHostFile(path);
    bytes[bytes.size() - fromEnd] ^= bit;
    const std::string damaged =
        w + "/flip" + std::to_string(++made) + "-" + fs::path(path).filename().string();
    WriteHostFile(damaged, bytes);
    refused.emplace_back(damaged, damaged + ": damaged archive");
  };
  for (const std::string& path : {gz, w + "/disc.tar.gz"}) {
    const size_t size = fs::file_size(path);
    for (size_t fromEnd : {size / 2, size / 3, size / 5, size_t{40}, size_t{12}})
      flip(path, fromEnd, 0x10);
    for (size_t fromEnd = 1; fromEnd <= 8; ++fromEnd) flip(path, fromEnd, 0x01);
  }
  ASSERT_TRUE(RunTool(
      {"bsdtar", "--format", "7zip", "-cf", w + "/disc.7z", "-C", Alone("disc.iso"), "disc.iso"}));
  ASSERT_TRUE(RunTool({"zip", "-q", "-j", w + "/disc.zip", Alone("disc.iso") + "/disc.iso"}));
  ASSERT_TRUE(RunTool({"bsdtar", "-cJf", w + "/disc.tar.xz", "-C", Alone("disc.iso"), "disc.iso"}));
  const std::string zst = Compressed("zstd", Alone("disc.iso") + "/disc.iso");
  for (const std::string& path :
       {w + "/disc.7z", w + "/disc.zip", w + "/disc.tar.xz", gz, zst, w + "/disc.tar.gz"}) {
    const std::string cut = w + "/cut-" + fs::path(path).filename().string();
    WriteHostFile(cut, ReadHostFile(path).substr(0, fs::file_size(path) / 2));
    refused.emplace_back(cut, cut + ": damaged archive");
  }
  // The other archives check their data too, the image's and that of a file beside it, which is
  // read to its end though nothing of it is unpacked.
  for (const std::string& path : {w + "/disc.7z", w + "/disc.zip", w + "/disc.tar.xz", zst})
    flip(path, fs::file_size(path) / 2, 0x10);
  const std::string beside = Alone("disc.iso");
  WriteHostFile(beside + "/notes.txt", "NOTES " + std::string(4000, 'n'));
  ASSERT_TRUE(RunTool(
      {"zip", "-q", "-j", "-0", w + "/notes.zip", beside + "/disc.iso", beside + "/notes.txt"}));
  const std::string notes = ReadHostFile(w + "/notes.zip");
  flip(w + "/notes.zip", notes.size() - notes.find("NOTES ") - 100, 0x01);
  ExpectEachRefused(refused);
}

// Two gigabytes of zeros behind the image, compressed into a few megabytes: the image is
// unpacked to its volume's end, the rest is read and checked, and no file of the run grows past
// 40 MB. A sheet's archive unpacks its tracks' file and not the large file beside it.
TEST_F(ArchivedImageRuns, NothingButTheImageIsUnpacked) {
  const std::string w = work_.Path();
  const std::string gz = Compressed("gzip", Alone("disc.iso") + "/disc.iso");
  image_test::WriteZerosGz(w, w + "/bomb.iso.gz", 2048, ReadHostFile(gz));
  EXPECT_EQ(RunWithFileLimit(w + "/bomb.iso.gz", rlim_t{40} << 20), folder_);
  const std::string sheet = Alone("x.iso");
  ASSERT_TRUE(image_test::MakeMedia({"cue", iso_, sheet + "/disc.cue", "1"}));
  // Written out, not sparse: a tar keeps no data for a sparse file's holes.
  WriteHostFile(sheet + "/extra.dat", std::string(size_t{64} << 20, 'x'));
  ASSERT_TRUE(RunTool({"bsdtar", "--zstd", "-cf", w + "/sheet.tar.zst", "-C", sheet, "disc.bin",
                       "extra.dat", "disc.cue"}));
  EXPECT_EQ(RunWithFileLimit(w + "/sheet.tar.zst", rlim_t{8} << 20), folder_);
}

TEST_F(ArchivedImageRuns, AnArchiveWithoutOneImageSaysWhatItHolds) {
  const std::string w = work_.Path();
  const std::string text = work_.Path("text");
  fs::create_directories(text);
  WriteHostFile(text + "/readme.txt", "not a disc\r\n");
  ASSERT_TRUE(RunTool({"zip", "-q", "-j", w + "/text.zip", text + "/readme.txt"}));
  ASSERT_FALSE(Compressed("xz", text + "/readme.txt").empty());
  const std::string two = Alone("other.iso");
  ASSERT_TRUE(image_test::MakeMedia({"cue", iso_, two + "/disc.cue", "1"}));
  ASSERT_TRUE(RunTool(
      {"bsdtar", "-czf", w + "/two.tar.gz", "-C", two, "disc.cue", "disc.bin", "other.iso"}));
  ExpectEachRefused({
      {w + "/text.zip", w + "/text.zip: holds no disc image"},
      {text + "/readme.txt.xz", text + "/readme.txt.xz: holds no disc image"},
      {w + "/two.tar.gz", w +
                              "/two.tar.gz: holds a sheet and another image: disc.cue, "
                              "other.iso; name one as " +
                              w + "/two.tar.gz:disc.cue\n"},
      {w + "/two.tar.gz:disc.iso", w + "/two.tar.gz: has no member disc.iso"},
  });
}

}  // namespace
