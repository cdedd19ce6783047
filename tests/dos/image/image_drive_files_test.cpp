// SPDX-License-Identifier: GPL-3.0-or-later
// Files on an image drive: read, seek and close as on a host file, reading served from whole
// sectors through the drive's own cache, and a disc that takes no create.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "dos/image/image_drive.h"
#include "dos/media/sector_cache.h"
#include "support/disc_images.h"

namespace {

using dos::DosError;
using dos::OpenFile;
using dos::SeekOrigin;
using image_test::ImageKind;

std::string Pattern(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class ImageFiles : public testing::Test {
 protected:
  // Large enough to span several sectors and several cache runs, and not a whole sector.
  static constexpr size_t kBigSize = 5 * 32768 + 1000;

  void SetUp() override {
    if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
    big_ = Pattern(kBigSize, 1);
    small_ = Pattern(300, 2);
    tree_.Write("BIG.DAT", big_);
    tree_.Write("SMALL.DAT", small_);
    tree_.Write("EMPTY.DAT", "");
    // About the 16 bytes an open reads to tell a compressed file.
    for (const size_t size : {10, 16, 17}) tree_.Write(SizedName(size), Pattern(size, 3));
    const std::string image = folder_.Path() + "/disc.iso";
    ASSERT_TRUE(image_test::BuildImage(tree_.Path(), ImageKind::kRockRidge, image));
    drive_ = dos::MakeImageDrive(image);
  }

  static std::string SizedName(size_t size) { return "B" + std::to_string(size) + ".DAT"; }

  std::unique_ptr<OpenFile> Open(const std::string& name) {
    auto file = drive_->Open({name});
    EXPECT_FALSE(file.IsError()) << name;
    return file.IsError() ? nullptr : std::move(file.Value());
  }

  // Reads count bytes as one call; the bytes read, or "error N".
  static std::string Read(OpenFile& file, uint16_t count) {
    std::string buffer(count, '\0');
    auto n = file.Read(reinterpret_cast<uint8_t*>(buffer.data()), count);
    if (n.IsError()) return "error " + std::to_string(static_cast<int>(n.Error()));
    buffer.resize(n.Value());
    return buffer;
  }

  image_test::TempFolder tree_;
  image_test::TempFolder folder_;
  std::string big_, small_;
  std::unique_ptr<dos::ImageDrive> drive_;
};

TEST_F(ImageFiles, ReadsInPiecesUntilZeroAtTheEnd) {
  for (uint16_t piece : {uint16_t{128}, uint16_t{1}, uint16_t{2047}, uint16_t{65535}}) {
    auto file = Open("BIG.DAT");
    std::string got;
    std::string chunk;
    while (!(chunk = Read(*file, piece)).empty()) {
      ASSERT_LE(chunk.size(), piece);
      got += chunk;
      if (got.size() > kBigSize) break;
    }
    EXPECT_TRUE(got == big_) << "pieces of " << piece;
    EXPECT_EQ(Read(*file, 128), "");  // still 0 after the end
    EXPECT_FALSE(file->Close().IsError());
  }
  auto empty = Open("EMPTY.DAT");
  EXPECT_EQ(Read(*empty, 128), "");
}

TEST_F(ImageFiles, SeeksFromTheStartAndFromTheEnd) {
  auto file = Open("SMALL.DAT");
  EXPECT_EQ(file->Seek(0, SeekOrigin::kEnd).Value(), 300u);
  EXPECT_EQ(Read(*file, 10), "");
  EXPECT_EQ(file->Seek(-10, SeekOrigin::kEnd).Value(), 290u);
  EXPECT_EQ(Read(*file, 128), small_.substr(290));
  EXPECT_EQ(file->Seek(100, SeekOrigin::kStart).Value(), 100u);
  EXPECT_EQ(Read(*file, 50), small_.substr(100, 50));
  EXPECT_EQ(file->Seek(1000, SeekOrigin::kStart).Value(), 1000u);
  EXPECT_EQ(Read(*file, 10), "");
  EXPECT_EQ(file->Seek(0, SeekOrigin::kStart).Value(), 0u);
  EXPECT_EQ(Read(*file, 300), small_);

  auto big = Open("BIG.DAT");
  const uint32_t across = 2 * 32768 - 64;  // a read that crosses from one cache run to the next
  EXPECT_EQ(big->Seek(static_cast<int32_t>(across), SeekOrigin::kStart).Value(), across);
  EXPECT_EQ(Read(*big, 128), big_.substr(across, 128));
}

TEST_F(ImageFiles, ReadsFromAnyPlaceAmongTheFirstBytes) {
  const std::pair<std::string, std::string> files[] = {{"SMALL.DAT", small_},
                                                       {"BIG.DAT", big_},
                                                       {SizedName(10), Pattern(10, 3)},
                                                       {SizedName(16), Pattern(16, 3)},
                                                       {SizedName(17), Pattern(17, 3)}};
  for (const auto& [name, bytes] : files) {
    for (const uint32_t start : {0u, 1u, 15u, 16u, 17u}) {
      for (const uint16_t count : {uint16_t{1}, uint16_t{15}, uint16_t{16}, uint16_t{17},
                                   uint16_t{2048}, uint16_t{65535}}) {
        auto file = Open(name);
        ASSERT_EQ(file->Seek(static_cast<int32_t>(start), SeekOrigin::kStart).Value(), start);
        EXPECT_TRUE(Read(*file, count) ==
                    bytes.substr(std::min<size_t>(start, bytes.size()), count))
            << name << " from " << start << ", " << count << " bytes";
      }
    }
  }
  // Two handles on one file share the library's reading of it, each from its own place.
  auto first = Open("SMALL.DAT");
  auto second = Open("SMALL.DAT");
  EXPECT_EQ(Read(*second, 20), small_.substr(0, 20));
  EXPECT_EQ(first->Seek(5, SeekOrigin::kStart).Value(), 5u);
  EXPECT_EQ(Read(*first, 30), small_.substr(5, 30));
  EXPECT_EQ(second->Seek(0, SeekOrigin::kStart).Value(), 0u);
  EXPECT_EQ(Read(*second, 300), small_);
  EXPECT_EQ(Read(*first, 300), small_.substr(35));
}

TEST_F(ImageFiles, FilesOpenedAndClosedInTurnReadTheirOwnBytes) {
  EXPECT_EQ(Read(*Open("SMALL.DAT"), 10), small_.substr(0, 10));
  auto big = Open("BIG.DAT");
  auto small = Open("SMALL.DAT");
  EXPECT_EQ(Read(*small, 300), small_);
  EXPECT_EQ(Read(*big, 100), big_.substr(0, 100));
}

TEST_F(ImageFiles, SmallReadsShareWholeSectorReads) {
  auto big = Open("BIG.DAT");
  auto small = Open("SMALL.DAT");
  const uint64_t before = drive_->FileSystem().RunReads();
  // Two files read turn about in 128-byte calls, as a conversion reads its list and catalogue.
  std::string got;
  for (size_t at = 0; at < kBigSize; at += 128) {
    got += Read(*big, 128);
    if (at < small_.size()) Read(*small, 1);
  }
  EXPECT_TRUE(got == big_);
  const uint64_t runs = drive_->FileSystem().RunReads() - before;
  const uint64_t bigRuns = kBigSize / (dos::SectorCache::kSectorsPerRun * 2048) + 2;
  EXPECT_LE(runs, bigRuns + 1) << "host reads for " << kBigSize / 128 << " calls";
}

TEST_F(ImageFiles, NothingCanBeWrittenOrCreated) {
  int asked = 0;
  auto mayTruncate = [&](const dos::FileIdentity&) {
    ++asked;
    return true;
  };
  for (const dos::DosParts& parts :
       {dos::DosParts{"SMALL.DAT"}, dos::DosParts{"NEW.DAT"}, dos::DosParts{"NODIR", "NEW.DAT"}}) {
    auto created = drive_->Create(parts, mayTruncate);
    ASSERT_TRUE(created.IsError());
    EXPECT_EQ(created.Error(), DosError::kAccessDenied);
  }
  EXPECT_EQ(asked, 0);
  auto file = Open("SMALL.DAT");
  const uint8_t byte = 'x';
  EXPECT_EQ(file->Write(&byte, 1).Error(), DosError::kAccessDenied);
  EXPECT_EQ(file->Truncate().Error(), DosError::kAccessDenied);
  EXPECT_EQ(Read(*Open("SMALL.DAT"), 300), small_);
}

TEST_F(ImageFiles, EachFileOfTheImageHasItsOwnIdentity) {
  auto a = Open("SMALL.DAT");
  auto b = Open("small.dat");
  auto c = Open("BIG.DAT");
  EXPECT_FALSE(a->IsDevice());
  EXPECT_FALSE(a->Identity().Empty());
  EXPECT_EQ(a->Identity(), b->Identity());
  EXPECT_NE(a->Identity(), c->Identity());
  // Handles on one file keep their own positions.
  EXPECT_EQ(Read(*a, 10), small_.substr(0, 10));
  EXPECT_EQ(Read(*b, 20), small_.substr(0, 20));
  EXPECT_EQ(Read(*a, 10), small_.substr(10, 10));
}

}  // namespace
