// SPDX-License-Identifier: GPL-3.0-or-later
// Names on an image drive: which of the image's name sets is shown, and DOS names resolved
// against them exactly as on a directory drive.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

#include "dos/image/image_drive.h"
#include "support/disc_images.h"

namespace {

using dos::DosError;
using dos::DosParts;
using image_test::ImageKind;

using image_test::ReadAll;

class ImageNames : public testing::TestWithParam<ImageKind> {
 protected:
  void SetUp() override {
    if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
    tree_.Write("DIR", "list");
    tree_.Write("a.dir", "lower");
    tree_.Write("Sub/Mixed.Dir", "mixed");
    tree_.Write("Sub/Deeper/noext", "no extension");
    tree_.Write("Sub/LongName.text", "long");
    tree_.Write("Semi;co.txt", "semicolon");
    const std::string image = folder_.Path() + "/disc.iso";
    ASSERT_TRUE(image_test::BuildImage(tree_.Path(), GetParam(), image));
    drive_ = dos::MakeImageDrive(image);
  }

  // The contents of the file, or the DOS error of the open.
  std::string Open(const DosParts& parts) { return image_test::Opened(*drive_, parts); }

  image_test::TempFolder tree_;
  image_test::TempFolder folder_;
  std::unique_ptr<dos::ImageDrive> drive_;
};

TEST_P(ImageNames, ResolvesPartByPartIgnoringCase) {
  struct Case {
    DosParts parts;
    std::string expected;
  };
  const Case cases[] = {
      {{"DIR"}, "list"},
      {{"dir"}, "list"},
      {{"DIR."}, "list"},
      {{"A.DIR"}, "lower"},
      {{"SUB", "MIXED.DIR"}, "mixed"},
      {{"sub", "mIxEd.dIr"}, "mixed"},
      {{"SUB", "DEEPER", "NOEXT"}, "no extension"},
      {{"SUB", "DEEPER", "NOEXT."}, "no extension"},
      {{".", "SUB", ".", "DEEPER", "..", "MIXED.DIR"}, "mixed"},
      {{"SUB", "..", "DIR"}, "list"},
      {{"MISSING.DIR"}, "error 2"},
      {{"SUB", "MISSING"}, "error 2"},
      {{"NODIR", "DIR"}, "error 3"},
      {{"SUB", "NODIR", "X"}, "error 3"},
      {{"DIR", "X"}, "error 3"},  // a file on the way is no directory
      {{".."}, "error 3"},
      {{"..", "DIR"}, "error 3"},
      {{"SUB", "..", "..", "DIR"}, "error 3"},
      {{"SUB"}, "error 5"},  // a directory is not a file to open
      {{"SUB", "DEEPER", "."}, "error 5"},
      {{}, "error 5"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& part : c.parts) name += "\\" + part;
    EXPECT_EQ(Open(c.parts), c.expected) << name;
  }
}

TEST_P(ImageNames, ShowsRockRidgeElseJolietElsePlainNames) {
  struct Expected {
    std::string longName;   // opening SUB\LONGNAME.TEXT
    std::string cutName;    // opening SUB\LONGNAME.TEX, the level 1 form
    std::string semicolon;  // Rock Ridge keeps the ";", the others replace it
  };
  Expected e;
  switch (GetParam()) {
    case ImageKind::kPlainLevel1:
      e = {"error 2", "long", "error 2"};
      break;
    case ImageKind::kJoliet:
      e = {"long", "error 2", "error 2"};
      break;
    case ImageKind::kRockRidge:
    case ImageKind::kRockRidgeAndJoliet:
      e = {"long", "error 2", "semicolon"};
      break;
  }
  EXPECT_EQ(Open({"SUB", "LONGNAME.TEXT"}), e.longName);
  EXPECT_EQ(Open({"SUB", "LONGNAME.TEX"}), e.cutName);
  EXPECT_EQ(Open({"SEMI;CO.TXT"}), e.semicolon);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageNames,
                         testing::Values(ImageKind::kPlainLevel1, ImageKind::kJoliet,
                                         ImageKind::kRockRidge, ImageKind::kRockRidgeAndJoliet),
                         [](const auto& info) { return image_test::KindName(info.param); });

// Where two entries differ only in case, the exact match wins, else the first in byte order.
TEST(ImageNamesCase, ExactMatchWinsElseFirstInByteOrder) {
  if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
  image_test::TempFolder tree, folder;
  tree.Write("readme", "lower");
  tree.Write("ReadMe", "mixed");
  tree.Write("README", "upper");
  const std::string image = folder.Path() + "/case.iso";
  ASSERT_TRUE(image_test::BuildImage(tree.Path(), ImageKind::kRockRidge, image));
  std::unique_ptr<dos::ImageDrive> drive = dos::MakeImageDrive(image);
  for (auto [part, expected] : {std::pair{"README", "upper"}, std::pair{"ReadMe", "mixed"},
                                std::pair{"readme", "lower"}, std::pair{"rEADME", "upper"}}) {
    auto file = drive->Open({part});
    ASSERT_FALSE(file.IsError()) << part;
    EXPECT_EQ(ReadAll(*file.Value()), expected) << part;
  }
}

}  // namespace

namespace {

// Without versions and the full stop, a plain image can hold a directory FOO and a file FOO.;1
// side by side: a file is opened from the one, a path goes on through the other.
TEST(ImageNamesPlain, AFileAndADirectoryOfOneName) {
  if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
  image_test::TempFolder tree, folder;
  tree.Write("foo", "file");
  tree.Write("FOO/IN.TXT", "inner");
  const std::string image = folder.Path() + "/plain.iso";
  ASSERT_TRUE(image_test::BuildImage(tree.Path(), ImageKind::kPlainLevel1, image));
  std::unique_ptr<dos::ImageDrive> drive = dos::MakeImageDrive(image);
  for (auto [parts, expected] :
       {std::pair{DosParts{"FOO"}, "file"}, std::pair{DosParts{"FOO", "IN.TXT"}, "inner"}}) {
    auto file = drive->Open(parts);
    ASSERT_FALSE(file.IsError()) << parts.back();
    EXPECT_EQ(ReadAll(*file.Value()), expected);
  }
}

// The disc's plain names lead to the same files as its long ones, through directories whose
// plain names xorriso numbered (LONGDIR0, LONGDIR1) and whose files have one size and one
// name: each is known by where its bytes lie. An empty file, which lies nowhere, is found
// where each tree's directory holds one alone.
TEST(ImageNamesPlain, PlainNamesLeadToTheSameFilesAsLongOnes) {
  if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
  image_test::TempFolder tree, folder;
  tree.Write("LongDirectoryOne/File.Dat", "one");
  tree.Write("LongDirectoryTwo/File.Dat", "two");
  tree.Write("LongDirectoryTwo/Empty.Dat", "");
  tree.Write("LongDirectoryTwo/Deeper/LongerName.Txt", "deep");
  const std::string image = folder.Path() + "/plain-names.iso";
  const std::pair<DosParts, std::string> cases[] = {
      {{"LONGDIR0", "FILE.DAT"}, "one"},
      {{"LONGDIR1", "FILE.DAT"}, "two"},
      {{"longdir1", "File.Dat"}, "two"},
      {{"LONGDIR1", "EMPTY.DAT"}, ""},
      {{"LONGDIR1", "DEEPER", "LONGERNA.TXT"}, "deep"},
      {{"LONGDIRECTORYTWO", "DEEPER", "LONGERNA.TXT"}, "deep"},
      {{"LONGDIR1", "DEEPER", "LONGERNAME.TXT"}, "deep"},
      {{"LONGDIRECTORYONE", "FILE.DAT"}, "one"},
      {{"LONGDIR2", "FILE.DAT"}, "error 3"},
      {{"LONGDIR0", "EMPTY.DAT"}, "error 2"},
  };
  for (const auto& [what, rockRidge, joliet] : {std::tuple{"Joliet", "off", "on"},
                                                {"Rock Ridge", "on", "off"},
                                                {"Rock Ridge and Joliet", "on", "on"}}) {
    SCOPED_TRACE(what);
    std::remove(image.c_str());
    ASSERT_TRUE(image_test::RunTool({"xorriso", "-report_about", "SORRY", "-outdev", image,
                                     "-rockridge", rockRidge, "-joliet", joliet, "-compliance",
                                     "iso_9660_level=1", "-map", tree.Path(), "/"}));
    ASSERT_NE(image_test::ReadHostFile(image).find("LONGDIR1"), std::string::npos);
    std::unique_ptr<dos::ImageDrive> drive = dos::MakeImageDrive(image);
    // A file open by its long name, its reading moved on, is found by its plain name too.
    auto open = drive->Open({"LONGDIRECTORYTWO", "FILE.DAT"});
    ASSERT_FALSE(open.IsError());
    uint8_t byte = 0;
    ASSERT_EQ(open.Value()->Read(&byte, 1).Value(), 1);
    for (const auto& [parts, expected] : cases) {
      std::string name;
      for (const std::string& part : parts) name += "\\" + part;
      EXPECT_EQ(image_test::Opened(*drive, parts), expected) << name;
    }
    ASSERT_EQ(open.Value()->Read(&byte, 1).Value(), 1);
    EXPECT_EQ(byte, 'w');
  }
}

}  // namespace
