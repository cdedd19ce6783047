// SPDX-License-Identifier: GPL-3.0-or-later
// 4400h: the device bit for files and character devices; the standard handles and 3 and 4.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/layer_fixture.h"

namespace dostest {
namespace {

using DevicesTest = LayerTest;

TEST_F(DevicesTest, FileHasNoDeviceBitAndTellsItsDrive) {
  dir.Write("A", "abc");
  Run([](support::DosCalls& dos) {
    const uint16_t h = dos.Open("E:A").ax;
    dos::Registers r = dos.Call(0x4400, h);
    EXPECT_OK(r, 0x0044);  // drive E, not written
    EXPECT_EQ(r.dx, 0x0044);
    const uint16_t w = dos.Create("C:NEW").ax;
    EXPECT_EQ(dos.Call(0x4400, w).dx, 0x0042);
    dos.Write(w, "x");
    EXPECT_EQ(dos.Call(0x4400, w).dx, 0x0002);
  });
}

TEST_F(DevicesTest, NullDeviceThroughADriveIsADevice) {
  config.drives['D'] = "/dev";
  Run([](support::DosCalls& dos) {
    const dos::Registers o = dos.Open("D:\\NULL", 0x00);
    ASSERT_FALSE(o.carry);
    EXPECT_EQ(dos.Call(0x4400, o.ax).dx & 0x80, 0x80);
    EXPECT_OK(dos.Read(o.ax, 128).first, 0);
    const dos::Registers c = dos.Create("D:NULL");  // a device is not emptied, just opened
    ASSERT_FALSE(c.carry);
    EXPECT_OK(dos.Write(c.ax, "gone"), 4);
  });
}

TEST_F(DevicesTest, StandardHandles) {
  // Handles 0-2 are files here (RunEntry captures them in temporary files); 3 and 4 devices.
  Run([](support::DosCalls& dos) {
    for (uint16_t h : {0, 1, 2}) EXPECT_EQ(dos.Call(0x4400, h).dx & 0x80, 0) << h;
    for (uint16_t h : {3, 4}) EXPECT_EQ(dos.Call(0x4400, h).dx & 0x80, 0x80) << h;
  });
  const int null = open("/dev/null", O_RDWR);
  config.hostStdin = config.hostStdout = config.hostStderr = null;
  dos::Machine m(config);
  m.Run(support::kTestImage, [&](const dos::EntryState& e) {
    support::DosCalls dos(m, e);
    EXPECT_EQ(dos.Call(0x4400, 0).dx & 0x80, 0x80);
    EXPECT_EQ(dos.Call(0x4400, 1).dx & 0x80, 0x80);
  });
  close(null);
}

TEST_F(DevicesTest, StandardOutputAndErrorGoToTheHost) {
  const support::RunOutput out = Run(
      [](support::DosCalls& dos) {
        EXPECT_OK(dos.Write(1, "to out"), 6);
        EXPECT_OK(dos.Write(2, "to err"), 6);
        EXPECT_EQ(dos.Read(0, 10).second, "input");
        EXPECT_OK(dos.Close(1), 0x3E00);
        EXPECT_DOS_ERROR(dos.Write(1, "x"), 6);
      },
      "input");
  EXPECT_EQ(out.out, "to out");
  EXPECT_EQ(out.err, "to err");
}

}  // namespace
}  // namespace dostest
