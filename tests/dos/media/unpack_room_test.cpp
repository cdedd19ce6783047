// SPDX-License-Identifier: GPL-3.0-or-later
// Unpacking asks how much more TMPDIR can take before each write, and stops before the folder
// is full: here TMPDIR stands for a file system of 40 MB that the file being unpacked fills.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "dos/media/archive_unpack.h"
#include "dos/media/unpack_folder.h"
#include "support/dump_runs.h"
#include "support/temp_dir.h"

namespace {

constexpr uint64_t kFileSystem = uint64_t{40} << 20;
uint64_t largest = 0;  // the most the unpacked file held when asked

uint64_t SmallFileSystem(int fd) {
  struct stat st {};
  fstat(fd, &st);
  const uint64_t held = static_cast<uint64_t>(st.st_size);
  largest = std::max(largest, held);
  return held < kFileSystem ? kFileSystem - held : 0;
}

class UnpackRoom : public testing::Test {
 protected:
  void SetUp() override {
    largest = 0;
    dos::SetRoomProbe(SmallFileSystem);
  }
  void TearDown() override { dos::SetRoomProbe(nullptr); }

  support::TempDir work_{"room"};
};

TEST_F(UnpackRoom, AnImageLargerThanTheRoomStopsBeforeTheFolderIsFull) {
  image_test::WriteZerosGz(work_.Path(), work_.Path("large.img.gz"), 100);
  try {
    dos::UnpackImage(work_.Path("large.img.gz"), nullptr);
    FAIL() << "unpacked";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(" has no room to unpack large.img from " +
                                         work_.Path("large.img.gz")),
              std::string::npos)
        << e.what();
  }
  EXPECT_LE(largest, kFileSystem);
  EXPECT_GT(largest, kFileSystem / 2);
}

TEST_F(UnpackRoom, AnImageThatFitsIsUnpackedWhole) {
  image_test::WriteZerosGz(work_.Path(), work_.Path("fits.img.gz"), 30);
  const dos::UnpackedImage image = dos::UnpackImage(work_.Path("fits.img.gz"), nullptr);
  struct stat st {};
  ASSERT_EQ(fstat(image.fd, &st), 0);
  EXPECT_EQ(st.st_size, 30 << 20);
}

}  // namespace
