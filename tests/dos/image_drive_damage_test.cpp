// Images that are not what they should be: not an image at all, cut short, or damaged at
// random. The drive answers with a usage reason or DOS errors, never with a crash.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "dos/image_drive.h"
#include "dos/image_drive_fixture.h"

namespace {

using dos::DosError;
using image_test::ImageKind;

constexpr size_t kBigSize = 100000;

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// The reason MakeImageDrive gives, or "" when the path made a drive.
std::string Refusal(const std::string& path) {
  try {
    dos::MakeImageDrive(path);
    return "";
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
}

TEST(ImageRefused, WhatIsNoImageIsRefusedWithItsReason) {
  image_test::TempFolder folder;
  const std::string text = folder.Path() + "/notes.txt";
  const std::string empty = folder.Path() + "/empty.iso";
  image_test::WriteHostFile(text, std::string(40000, 'x'));
  image_test::WriteHostFile(empty, "");
  EXPECT_EQ(Refusal(text), text + ": not a readable ISO 9660 image");
  EXPECT_EQ(Refusal(empty), empty + ": not a readable ISO 9660 image");
  EXPECT_EQ(Refusal(folder.Path()), folder.Path() + ": not a regular file");
  EXPECT_EQ(Refusal(folder.Path() + "/missing.iso"),
            folder.Path() + "/missing.iso: not a regular file");
}

class DamagedImages : public testing::Test {
 protected:
  void SetUp() override {
    if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
    tree_.Write("DIR", "CAT.DIR\r\nSUB\\INNER.DIR\r\n");
    tree_.Write("BIG.DAT", Pattern(kBigSize));
    tree_.Write("CAT.DIR", "12  \\PICS\\CAT.PCX\r\n");
    tree_.Write("Sub/Inner.Dir", "7 \\X.DAT\r\n");
    tree_.Write("Sub/Deep/Deeper/Last.txt", "last");
  }

  std::string Build(ImageKind kind) {
    const std::string path = folder_.Path() + "/" + image_test::KindName(kind) + ".iso";
    EXPECT_TRUE(image_test::BuildImage(tree_.Path(), kind, path));
    return path;
  }

  image_test::TempFolder tree_;
  image_test::TempFolder folder_;
};

TEST_F(DamagedImages, ACutFileFailsWithReadFaultAtTheReadThatMeetsTheCut) {
  const std::string whole = image_test::ReadHostFile(Build(ImageKind::kRockRidge));
  uint32_t lsn = 0;
  {
    std::string reason;
    auto image = dos::IsoImage::Open(folder_.Path() + "/RockRidge.iso", reason);
    ASSERT_NE(image, nullptr);
    for (const dos::IsoEntry& e : *image->List(dos::IsoImage::RootPath()).Value()) {
      if (e.name == "BIG.DAT") lsn = e.lsn;
    }
  }
  ASSERT_GT(lsn, 0u);
  const size_t kept = 40000;  // bytes of BIG.DAT left in the cut image
  const std::string cut = folder_.Path() + "/cut.iso";
  image_test::WriteHostFile(cut, whole.substr(0, size_t{lsn} * 2048 + kept));
  auto drive = dos::MakeImageDrive(cut);
  auto opened = drive->Open({"BIG.DAT"});
  ASSERT_FALSE(opened.IsError());
  dos::OpenFile& file = *opened.Value();
  const std::string expected = Pattern(kBigSize);
  uint8_t buffer[128];
  size_t at = 0;
  for (; at + sizeof buffer <= kept; at += sizeof buffer) {
    auto n = file.Read(buffer, sizeof buffer);
    ASSERT_FALSE(n.IsError()) << "at " << at;
    ASSERT_EQ(n.Value(), sizeof buffer);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(buffer), sizeof buffer),
              expected.substr(at, 128));
  }
  for (int again = 0; again < 2; ++again) {
    auto n = file.Read(buffer, sizeof buffer);
    ASSERT_TRUE(n.IsError()) << "at " << at;
    EXPECT_EQ(n.Error(), DosError::kReadFault);
  }
  // What lies before the cut still reads.
  EXPECT_EQ(file.Seek(0, dos::SeekOrigin::kStart).Value(), 0u);
  EXPECT_EQ(file.Read(buffer, sizeof buffer).Value(), sizeof buffer);
  EXPECT_EQ(file.Seek(static_cast<int32_t>(kept) - 10, dos::SeekOrigin::kStart).Value(), kept - 10);
  EXPECT_EQ(file.Read(buffer, 10).Value(), 10);
  EXPECT_EQ(file.Read(buffer, 1).Error(), DosError::kReadFault);
}

TEST_F(DamagedImages, AnImageCutBeforeItsRootIsRefused) {
  const std::string path = Build(ImageKind::kPlainLevel1);
  const std::string whole = image_test::ReadHostFile(path);
  const std::pair<size_t, std::string> cuts[] = {
      {0, ""}, {16 * 2048, ""}, {17 * 2048, " (its root directory cannot be read)"}};
  for (const auto& [keep, detail] : cuts) {
    image_test::WriteHostFile(path, whole.substr(0, keep));
    EXPECT_EQ(Refusal(path), path + ": not a readable ISO 9660 image" + detail) << keep;
  }
}

// A seeded run over damaged copies: cut at random, bytes overwritten in the volume
// descriptors and directories, or anywhere. Every name the collection had is opened and read
// to its end; the walk of whatever directories the damage leaves goes through the image too.
TEST_F(DamagedImages, RandomDamageGivesDosErrorsNeverACrash) {
  const dos::DosParts names[] = {{"DIR"},
                                 {"BIG.DAT"},
                                 {"CAT.DIR"},
                                 {"SUB", "INNER.DIR"},
                                 {"SUB", "DEEP", "DEEPER", "LAST.TXT"},
                                 {"SUB", "..", "..", "DIR"}};
  const std::set<DosError> allowed = {DosError::kFileNotFound, DosError::kPathNotFound,
                                      DosError::kAccessDenied, DosError::kReadFault};
  std::mt19937 random(20261220);
  int opened = 0;
  for (ImageKind kind : {ImageKind::kPlainLevel1, ImageKind::kJoliet, ImageKind::kRockRidge}) {
    const std::string whole = image_test::ReadHostFile(Build(kind));
    const std::string damaged = folder_.Path() + "/damaged.iso";
    for (int round = 0; round < 150; ++round) {
      std::string bytes = whole;
      switch (random() % 3) {
        case 0:
          bytes.resize(random() % bytes.size());
          break;
        case 1:  // the descriptors and directories lie in the first sectors after 16
          for (int k = 1 + random() % 16; k > 0; --k) {
            bytes[(16 * 2048 + random() % (48 * 2048)) % bytes.size()] =
                static_cast<char>(random());
          }
          break;
        default:
          for (int k = 1 + random() % 64; k > 0; --k) {
            bytes[random() % bytes.size()] = static_cast<char>(random());
          }
          break;
      }
      image_test::WriteHostFile(damaged, bytes);
      std::unique_ptr<dos::ImageDrive> drive;
      try {
        drive = dos::MakeImageDrive(damaged);
      } catch (const std::invalid_argument&) {
        continue;
      }
      ++opened;
      for (const dos::DosParts& parts : names) {
        auto file = drive->Open(parts);
        if (file.IsError()) {
          EXPECT_TRUE(allowed.count(file.Error())) << static_cast<int>(file.Error());
          continue;
        }
        uint8_t buffer[128];
        for (int calls = 0; calls < 2000; ++calls) {
          auto n = file.Value()->Read(buffer, sizeof buffer);
          if (n.IsError()) {
            EXPECT_EQ(n.Error(), DosError::kReadFault);
          }
          if (n.IsError() || n.Value() == 0) break;
        }
        (void)file.Value()->Seek(-1, dos::SeekOrigin::kEnd);
        (void)file.Value()->Read(buffer, sizeof buffer);
      }
      std::string reason;
      auto image = dos::IsoImage::Open(damaged, reason);
      ASSERT_NE(image, nullptr);
      std::function<void(const std::string&, int)> walk = [&](const std::string& path, int depth) {
        auto entries = image->List(path);
        if (entries.IsError() || depth > 8) return;
        const std::vector<dos::IsoEntry> copy = *entries.Value();
        for (const dos::IsoEntry& e : copy) {
          if (e.isDirectory) walk(dos::IsoImage::PathOf(path, e), depth + 1);
        }
      };
      walk(dos::IsoImage::RootPath(), 0);
    }
  }
  EXPECT_GT(opened, 0);  // the damage left some images readable enough to be drives
}

}  // namespace
