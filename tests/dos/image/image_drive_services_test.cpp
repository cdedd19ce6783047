// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS file services on a drive that is an image: the same answers as for a host file.
#include <gtest/gtest.h>

#include <string>

#include "support/disc_images.h"
#include "support/layer_fixture.h"

namespace dostest {
namespace {

class ImageServices : public LayerTest {
 protected:
  void SetUp() override {
    if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
    for (int i = 0; i < 300; ++i) text_ += static_cast<char>('A' + i % 26);
    tree_.Write("Sub/Cat.Dir", text_);
    tree_.Write("DIR", "SUB\\CAT.DIR\r\n");
    const std::string image = images_.Path() + "/disc.iso";
    ASSERT_TRUE(image_test::BuildImage(tree_.Path(), image_test::ImageKind::kRockRidge, image));
    config.drives['F'] = image;
  }

  image_test::TempFolder tree_;
  image_test::TempFolder images_;
  std::string text_;
};

TEST_F(ImageServices, OpenReadSeekCloseAsOnAHostFile) {
  Run([&](support::DosCalls& dos) {
    for (uint8_t access : {uint8_t{0x00}, uint8_t{0x20}}) {
      const dos::Registers o = dos.Open("F:\\SUB\\CAT.DIR", access);
      ASSERT_FALSE(o.carry) << int{access};
      const uint16_t h = o.ax;
      const dos::Registers info = dos.Call(0x4400, h);
      EXPECT_FALSE(info.carry);
      EXPECT_EQ(info.dx & 0x80, 0);  // a disk file, not a device
      auto [r1, first] = dos.Read(h, 128);
      EXPECT_OK(r1, 128);
      EXPECT_EQ(first, text_.substr(0, 128));
      const dos::Registers end = dos.Seek(h, 2, -44);
      EXPECT_FALSE(end.carry);
      EXPECT_EQ(end.dx, 0);
      EXPECT_EQ(end.ax, 256);
      auto [r2, last] = dos.Read(h, 128);
      EXPECT_OK(r2, 44);
      EXPECT_EQ(last, text_.substr(256));
      EXPECT_OK(dos.Read(h, 128).first, 0);  // 0 at the end of the file
      const dos::Registers start = dos.Seek(h, 0, 0x10064);
      EXPECT_EQ(start.dx, 1);
      EXPECT_EQ(start.ax, 0x64);
      EXPECT_OK(dos.Read(h, 128).first, 0);
      EXPECT_EQ(dos.Seek(h, 0, 5).ax, 5);
      EXPECT_EQ(dos.Read(h, 3).second, text_.substr(5, 3));
      EXPECT_DOS_ERROR(dos.Write(h, "x"), 5);
      EXPECT_FALSE(dos.Close(h).carry);
      EXPECT_DOS_ERROR(dos.Close(h), 6);
    }
  });
}

TEST_F(ImageServices, ErrorsOfNamesAndCreates) {
  Run([&](support::DosCalls& dos) {
    EXPECT_DOS_ERROR(dos.Open("F:MISSING.DIR"), 2);
    EXPECT_DOS_ERROR(dos.Open("F:\\NODIR\\CAT.DIR"), 3);
    EXPECT_DOS_ERROR(dos.Open("F:..\\DIR"), 3);
    EXPECT_DOS_ERROR(dos.Open("F:SUB"), 5);
    EXPECT_DOS_ERROR(dos.Create("F:NEW.DIR"), 5);
    EXPECT_DOS_ERROR(dos.Create("F:\\SUB\\CAT.DIR"), 5);
    EXPECT_EQ(dos.Slurp("F:sub\\cat.dir"), text_);  // nothing was emptied
  });
}

// Many handles on the image's files at once: the sharing rule finds no writer to refuse.
TEST_F(ImageServices, HandlesOnTheSameFileAllRead) {
  Run([&](support::DosCalls& dos) {
    const uint16_t a = dos.Open("F:SUB\\CAT.DIR", 0x20).ax;
    const uint16_t b = dos.Open("F:SUB\\CAT.DIR", 0x20).ax;
    const uint16_t c = dos.Open("F:DIR", 0x00).ax;
    EXPECT_NE(a, b);
    EXPECT_EQ(dos.Read(a, 10).second, text_.substr(0, 10));
    EXPECT_EQ(dos.Read(b, 20).second, text_.substr(0, 20));
    EXPECT_EQ(dos.Read(a, 10).second, text_.substr(10, 10));
    EXPECT_EQ(dos.Read(c, 128).second, "SUB\\CAT.DIR\r\n");
  });
}

}  // namespace
}  // namespace dostest
