// SPDX-License-Identifier: GPL-3.0-or-later
// The reader at its boundaries, with images as xorriso writes them: directory records that
// fill a sector to its last byte, Rock Ridge entries that are no files, and files stored
// compressed at every block size.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dos/image/image_drive.h"
#include "support/disc_images.h"

namespace {

using image_test::ImageKind;

// Where the records of each sector of the root directory end, in the tree whose volume
// descriptor lies in sector `descriptor`: 2048 where the last record fills its sector.
std::vector<size_t> RecordEnds(const std::string& bytes, uint32_t descriptor) {
  auto little32 = [&](size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
    return value;
  };
  const size_t root = size_t{descriptor} * 2048 + 156;
  const uint32_t extent = little32(root + 2), size = little32(root + 10);
  std::vector<size_t> ends;
  for (uint32_t s = 0; s < (size + 2047) / 2048; ++s) {
    const size_t sector = (size_t{extent} + s) * 2048;
    size_t at = 0;
    while (at < 2048 && bytes.at(sector + at) != 0) at += static_cast<uint8_t>(bytes[sector + at]);
    ends.push_back(at);
  }
  return ends;
}

// Names whose records, in the tree each image is read through, fill the root's first sector
// to its last byte, and the next sectors partly.
struct FullSector {
  const char* what;
  ImageKind kind;
  uint32_t descriptor;  // of the tree read
  std::vector<std::string> names;
};

std::vector<std::string> Names(int count, const char* format, bool widthCycles) {
  std::vector<std::string> names;
  char name[32];
  for (int i = 1; i <= count; ++i) {
    if (widthCycles) {
      std::snprintf(name, sizeof name, format, i % 5 + 1, i);
    } else {
      std::snprintf(name, sizeof name, format, i);
    }
    names.emplace_back(name);
  }
  return names;
}

TEST(ImageBoundaries, RecordsThatEndExactlyAtASectorsEndAllRead) {
  if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
  const FullSector cases[] = {
      // "." and ".." take 68 bytes, then 45 records of 44 bytes ("F001.DAT;1" and a pad).
      {"plain", ImageKind::kPlainLevel1, 16, Names(100, "F%03d.DAT", false)},
      {"Joliet", ImageKind::kJoliet, 17, Names(60, "Catalogue%03d.DIR", false)},
      {"Rock Ridge", ImageKind::kRockRidge, 16, Names(29, "C%0*d.DIR", true)},
  };
  for (const FullSector& c : cases) {
    SCOPED_TRACE(c.what);
    image_test::TempFolder tree, folder;
    for (const std::string& name : c.names) tree.Write(name, "in " + name);
    const std::string image = folder.Path() + "/full.iso";
    ASSERT_TRUE(image_test::BuildImage(tree.Path(), c.kind, image));
    const std::vector<size_t> ends = RecordEnds(image_test::ReadHostFile(image), c.descriptor);
    ASSERT_GE(ends.size(), 2u);
    ASSERT_EQ(ends[0], 2048u);
    std::unique_ptr<dos::ImageDrive> drive = dos::MakeImageDrive(image);
    for (const std::string& name : c.names)
      EXPECT_EQ(image_test::Opened(*drive, {name}), "in " + name) << name;
  }
}

// A Rock Ridge symbolic link, device or FIFO is no file a CD-ROM drive shows: naming one is
// error 2, whichever name it is given by. The plain tree records each as an empty file.
TEST(ImageBoundaries, RockRidgeLinksAndDevicesAreNoEntries) {
  if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
  image_test::TempFolder tree, folder;
  tree.Write("REAL.TXT", "real");
  tree.Write("EMPTY.TXT", "");  // the plain tree's links are empty files as this one is
  tree.Write("Sub/In.Txt", "in");
  const std::string image = folder.Path() + "/links.iso";
  for (const char* joliet : {"off", "on"}) {
    SCOPED_TRACE(std::string("Joliet ") + joliet);
    ASSERT_TRUE(image_test::RunTool(
        {"xorriso", "-report_about", "SORRY",     "-outdev", image,       "-rockridge",
         "on",      "-joliet",       joliet,      "-map",    tree.Path(), "/",
         "-lns",    "REAL.TXT",      "/LINK.TXT", "-lns",    "Sub",       "/DIRLINK",
         "-map",    "/dev/null",     "/NULLDEV",  "--"}));
    std::unique_ptr<dos::ImageDrive> drive = dos::MakeImageDrive(image);
    EXPECT_EQ(image_test::Opened(*drive, {"REAL.TXT"}), "real");
    EXPECT_EQ(image_test::Opened(*drive, {"EMPTY.TXT"}), "");
    EXPECT_EQ(image_test::Opened(*drive, {"LINK.TXT"}), "error 2");
    EXPECT_EQ(image_test::Opened(*drive, {"NULLDEV"}), "error 2");
    EXPECT_EQ(image_test::Opened(*drive, {"DIRLINK"}), "error 2");
    EXPECT_EQ(image_test::Opened(*drive, {"DIRLINK", "IN.TXT"}), "error 3");
    std::remove(image.c_str());
  }
}

// zisofs stores a file in blocks of 32, 64 or 128 KiB; at each, the file is refused as one
// DOS may not read (error 5), and an uncompressed neighbour still reads.
TEST(ImageBoundaries, CompressedFilesAreRefusedAtEveryBlockSize) {
  if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
  image_test::TempFolder tree, folder;
  std::string text;
  for (int n = 0; text.size() < 300000; ++n)
    text += std::to_string(n % 72) + " \\PICS\\CAT" + std::to_string(n) + ".PCX\r\n";
  tree.Write("PACKED.DIR", text);
  tree.Write("PLAIN.DIR", text);
  for (const char* blockSize : {"32k", "64k", "128k"}) {
    SCOPED_TRACE(blockSize);
    const std::string image = folder.Path() + "/zisofs-" + blockSize + ".iso";
    ASSERT_TRUE(
        image_test::RunTool({"xorriso", "-report_about", "SORRY", "-outdev", image, "-rockridge",
                             "on", "-zisofs", std::string("block_size=") + blockSize, "-map",
                             tree.Path(), "/", "-set_filter", "--zisofs", "/PACKED.DIR", "--"}));
    // The file really is stored compressed: the text lies on the image once, as PLAIN.DIR.
    const std::string bytes = image_test::ReadHostFile(image);
    ASSERT_NE(bytes.find(text), std::string::npos);
    ASSERT_EQ(bytes.find(text), bytes.rfind(text));
    std::unique_ptr<dos::ImageDrive> drive = dos::MakeImageDrive(image);
    EXPECT_EQ(image_test::Opened(*drive, {"PACKED.DIR"}), "error 5");
    EXPECT_EQ(image_test::Opened(*drive, {"PLAIN.DIR"}), text);
  }
}

}  // namespace
