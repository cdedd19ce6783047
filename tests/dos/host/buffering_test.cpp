// SPDX-License-Identifier: GPL-3.0-or-later
// The layer reads ahead and writes behind on the host; the program must see exactly what an
// unbuffered DOS shows: counts, positions, end of file and contents, across buffer edges.
#include <gtest/gtest.h>

#include <random>

#include "dos/host/host_file.h"
#include "support/layer_fixture.h"

namespace dostest {
namespace {

using BufferingTest = LayerTest;

std::string Pattern(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

TEST_F(BufferingTest, ReadsAcrossBufferEdgesAfterSeeks) {
  const std::string data = Pattern(200000);
  dir.Write("BIG", data);
  Run([&](support::DosCalls& dos) {
    const uint16_t h = dos.Open("E:BIG").ax;
    struct Step {
      uint8_t origin;
      int32_t offset;
      uint16_t count;
      uint32_t position;  // where the read starts
    };
    for (const Step& s :
         {Step{0, 65530, 128, 65530}, Step{0, 131000, 3000, 131000}, Step{2, -10, 128, 199990},
          Step{0, 10, 128, 10}, Step{1, 65400, 500, 65538}, Step{2, 5, 128, 200005}}) {
      const dos::Registers p = dos.Seek(h, s.origin, s.offset);
      ASSERT_FALSE(p.carry);
      EXPECT_EQ((uint32_t{p.dx} << 16) | p.ax, s.position);
      const auto [r, bytes] = dos.Read(h, s.count);
      const std::string expected =
          s.position < data.size() ? data.substr(s.position, s.count) : std::string();
      EXPECT_EQ(r.ax, expected.size()) << s.position;
      EXPECT_EQ(bytes, expected) << s.position;
    }
  });
}

// A truncation behind bytes already read ahead: they are past the file's new end, and a read
// there finds the end.
TEST_F(BufferingTest, ATruncationDropsWhatWasReadAheadPastTheNewEnd) {
  Run([&](support::DosCalls& dos) {
    const dos::Registers created = dos.Create("E:FILE");
    ASSERT_FALSE(created.carry) << created.ax;
    const uint16_t h = created.ax;
    EXPECT_OK(dos.Write(h, Pattern(1000)), 1000);
    EXPECT_OK(dos.Seek(h, 0, 0), 0);
    EXPECT_EQ(dos.Read(h, 10).second, Pattern(10));
    EXPECT_OK(dos.Seek(h, 0, 100), 100);
    EXPECT_OK(dos.Write(h, ""), 0);
    EXPECT_EQ(dos.Read(h, 128).second, "");
    EXPECT_OK(dos.Seek(h, 0, 50), 50);
    EXPECT_EQ(dos.Read(h, 128).second, Pattern(100).substr(50));
    dos.Close(h);
  });
  EXPECT_EQ(dir.Read("FILE"), Pattern(100));
}

// A file read to its end that another program then makes longer: a seek from its end sees the
// new size, and the handle reads what was added.
TEST_F(BufferingTest, ASeekFromTheEndSeesWhatAnotherProgramAdded) {
  dir.Write("LOG", "first");
  Run([&](support::DosCalls& dos) {
    const uint16_t h = dos.Open("E:LOG").ax;
    EXPECT_EQ(dos.Read(h, 128).second, "first");
    dir.Write("LOG", "first, then more");
    EXPECT_OK(dos.Seek(h, 2, 0), 16);
    EXPECT_OK(dos.Seek(h, 0, 5), 5);
    EXPECT_EQ(dos.Read(h, 128).second, ", then more");
    EXPECT_EQ(dos.Read(h, 128).second, "");
  });
}

// The size asked right after the open, when another program has changed the file since: a
// short file is then read whole to learn its end, and what it reads must be the file as it is
// now, also when it has grown past the read-ahead or shrunk to nothing.
TEST_F(BufferingTest, ASeekFromTheEndRightAfterTheOpenSeesTheFileAsItIsNow) {
  const size_t buffer = dos::HostFile::kBufferBytes;
  const std::pair<size_t, size_t> sizes[] = {
      {5, 16}, {0, 3}, {16, 0}, {buffer - 1, buffer}, {100, buffer + 7}, {buffer + 1, 5},
  };
  for (const auto& [atOpen, atSeek] : sizes) {
    SCOPED_TRACE(std::to_string(atOpen) + " bytes at the open, " + std::to_string(atSeek) +
                 " at the seek");
    dir.Write("LOG", Pattern(atOpen));
    Run([&](support::DosCalls& dos) {
      const uint16_t h = dos.Open("E:LOG").ax;
      dir.Write("LOG", Pattern(atSeek));
      const dos::Registers end = dos.Seek(h, 2, 0);
      ASSERT_FALSE(end.carry);
      EXPECT_EQ(uint32_t{end.dx} << 16 | end.ax, atSeek);
      EXPECT_OK(dos.Seek(h, 0, 0), 0);
      std::string all;
      for (std::string got; !(got = dos.Read(h, 60000).second).empty();) all += got;
      EXPECT_EQ(all, Pattern(atSeek));
    });
  }
}

// The end of a file once read is no end for good: the next read asks the host again, as DOS
// reads the disc again, and finds what another program has added meanwhile.
TEST_F(BufferingTest, AReadAtTheEndFindsWhatAnotherProgramAdded) {
  dir.Write("LOG", "first");
  Run([&](support::DosCalls& dos) {
    const uint16_t h = dos.Open("E:LOG").ax;
    EXPECT_EQ(dos.Read(h, 128).second, "first");
    EXPECT_EQ(dos.Read(h, 128).second, "");
    dir.Write("LOG", "first, then more");
    EXPECT_EQ(dos.Read(h, 128).second, ", then more");
  });
}

// A read that the read-ahead serves in part ends where the read that filled it met the end, as
// the file was then; the next read asks the host again.
TEST_F(BufferingTest, AReadServedInPartEndsAtTheEndAsLastRead) {
  dir.Write("LOG", "first");
  Run([&](support::DosCalls& dos) {
    const uint16_t h = dos.Open("E:LOG").ax;
    EXPECT_EQ(dos.Read(h, 3).second, "fir");
    dir.Write("LOG", "first, then more");
    EXPECT_EQ(dos.Read(h, 128).second, "st");
    EXPECT_EQ(dos.Read(h, 128).second, ", then more");
  });
}

// Random reads, writes and seeks on a created file against a model of the file; half the reads
// and writes are of the system's 128 bytes.
TEST_F(BufferingTest, MixedCallsMatchAModel) {
  std::string model;
  Run([&](support::DosCalls& dos) {
    std::mt19937 rng(20261220);
    const uint16_t h = dos.Create("E:MIXED").ax;
    uint32_t pos = 0;
    for (int step = 0; step < 3000; ++step) {
      const unsigned op = rng() % 10;
      if (op < 5) {
        const uint16_t n = static_cast<uint16_t>(rng() % 2 ? 128 : 1 + rng() % 3000);
        std::string bytes(n, 0);
        for (char& c : bytes) c = static_cast<char>('a' + rng() % 26);
        ASSERT_EQ(dos.Write(h, bytes).ax, n);
        if (model.size() < pos + n) model.resize(pos + n, '\0');
        model.replace(pos, n, bytes);
        pos += n;
      } else if (op < 8) {
        const uint16_t n = static_cast<uint16_t>(rng() % 2 ? 128 : 1 + rng() % 3000);
        const auto [r, bytes] = dos.Read(h, n);
        const std::string expected = pos < model.size() ? model.substr(pos, n) : "";
        ASSERT_EQ(bytes, expected) << "step " << step;
        pos += static_cast<uint32_t>(expected.size());
      } else {
        const uint8_t origin = static_cast<uint8_t>(rng() % 3);
        const int32_t offset = static_cast<int32_t>(rng() % 70000) - (origin == 0 ? 0 : 35000);
        const int64_t base = origin == 0 ? 0 : origin == 1 ? pos : model.size();
        if (base + offset < 0) continue;
        const dos::Registers p = dos.Seek(h, origin, offset);
        pos = static_cast<uint32_t>(base + offset);
        ASSERT_EQ((uint32_t{p.dx} << 16) | p.ax, pos) << "step " << step;
      }
    }
    EXPECT_FALSE(dos.Close(h).carry);
  });
  EXPECT_EQ(dir.Read("MIXED"), model);
}

}  // namespace
}  // namespace dostest
