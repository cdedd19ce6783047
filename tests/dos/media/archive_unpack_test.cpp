// SPDX-License-Identifier: GPL-3.0-or-later
// An archive refused once some of it is unpacked leaves nothing behind: every file unpacked so
// far is closed, so that a process that goes on after a refused drive does not hold what the
// unpacking put in TMPDIR.
#include "dos/media/archive_unpack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "dos/media/medium_factory.h"
#include "support/disc_images.h"
#include "support/open_descriptors.h"

namespace {

using image_test::ReadHostFile;
using image_test::RunTool;
using image_test::WriteHostFile;
using support::OpenDescriptors;

std::string FirstHalf(const std::string& path) {
  const std::string bytes = ReadHostFile(path);
  return bytes.substr(0, bytes.size() / 2);
}

TEST(ArchiveUnpack, AnArchiveRefusedLeavesNoUnpackedFileOpen) {
  if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
  image_test::TempFolder tree, w;
  tree.Write("DIR", "A.DIR\r\n");
  tree.Write("A.DIR", "1 \\A.TXT\r\n");
  const std::string iso = w.Path("disc.iso");
  ASSERT_TRUE(image_test::BuildImage(tree.Path(), image_test::ImageKind::kPlainLevel1, iso));
  ASSERT_TRUE(image_test::MakeMedia({"cue", iso, w.Path("disc.cue"), "1"}));
  // The sheet first, its BIN after it: the sheet is unpacked before the BIN is found cut.
  ASSERT_TRUE(
      RunTool({"zip", "-q", "-j", w.Path("sheet.zip"), w.Path("disc.cue"), w.Path("disc.bin")}));
  ASSERT_TRUE(RunTool({"bsdtar", "-czf", w.Path("two.tar.gz"), "-C", w.Path(), "disc.cue",
                       "disc.bin", "disc.iso"}));
  ASSERT_TRUE(RunTool({"gzip", "-k", iso}));
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a sheet's BIN cut short", FirstHalf(w.Path("sheet.zip"))},
      {"a sheet and another image", ReadHostFile(w.Path("two.tar.gz"))},
      {"an image cut short", FirstHalf(iso + ".gz")},
  };
  for (const auto& c : cases) {
    const std::string path = w.Path("refused.zip");
    WriteHostFile(path, c.bytes);
    const auto before = OpenDescriptors();
    EXPECT_THROW(dos::OpenMedium(path), std::invalid_argument) << c.what;
    EXPECT_EQ(OpenDescriptors(), before) << c.what;
  }
}

}  // namespace
