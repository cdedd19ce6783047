// SPDX-License-Identifier: GPL-3.0-or-later
// The heap: segments from DOS, first fit with the 1-to-3-byte rule, blocks cut from the end,
// merging on release, and the failures H and P.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rt/runtime.h"
#include "support/system_run.h"

namespace {

using system_test::Configured;
using system_test::Scratch;
using system_test::TraceLines;
using Pieces = std::vector<std::pair<uint16_t, uint16_t>>;  // offset, size

// The free list of a heap segment, read from its header in memory.
Pieces FreePieces(rt::Program& p, uint16_t segment) {
  Pieces pieces;
  for (uint16_t at = p.memory.Read16({4, segment}); at != 0 && pieces.size() < 100;
       at = p.memory.Read16({at, segment})) {
    pieces.push_back({at, p.memory.Read16({static_cast<uint16_t>(at + 2), segment})});
  }
  return pieces;
}

system_test::Outcome RunHeap(const std::function<void(rt::Program&)>& body,
                             uint32_t memoryKib = 640) {
  Scratch s;
  return s.Run(body, Configured([&](dos::MachineConfig& c) { c.memoryKib = memoryKib; }));
}

TEST(Heap, TheFirstBlockComesFromA4KPieceAndIsCutFromItsEnd) {
  uint16_t anchor = 0;
  dos::FarPtr first, second;
  Pieces after;
  uint16_t header[3] = {};
  auto o = RunHeap([&](rt::Program& p) {
    EXPECT_EQ(p.heapAnchor, 0);  // nothing from DOS before the first block
    first = rt::HeapAllocate(p, 80);
    anchor = p.heapAnchor;
    after = FreePieces(p, anchor);
    second = rt::HeapAllocate(p, 1);  // taken as 4 bytes
    header[0] = p.memory.Read16({0, anchor});
    header[1] = p.memory.Read16({2, anchor});
    header[2] = p.memory.Read16({0, static_cast<uint16_t>(anchor - 1)});
    EXPECT_EQ(FreePieces(p, anchor), (Pieces{{10, 3986}}));
  });
  ASSERT_EQ(o.status, 0) << o.err;
  auto allocations = TraceLines(o.trace, "4800");
  ASSERT_EQ(allocations.size(), 1u) << o.trace;
  EXPECT_NE(allocations[0].find("allocate 256 paragraphs"), std::string::npos);
  EXPECT_EQ(after, (Pieces{{10, 3990}}));
  EXPECT_EQ(first, (dos::FarPtr{4000, anchor}));
  EXPECT_EQ(second, (dos::FarPtr{3996, anchor}));
  EXPECT_EQ(header[0], 0);    // no next heap segment
  EXPECT_EQ(header[1], 255);  // its size in paragraphs
  EXPECT_EQ(header[2], 256);  // the piece from DOS records its own size in front
}

TEST(Heap, APieceOneToThreeBytesTooBigIsPassedOver) {
  uint16_t anchor = 0;
  std::vector<dos::FarPtr> got;
  Pieces before, after;
  auto o = RunHeap([&](rt::Program& p) {
    rt::HeapAllocate(p, 80);
    anchor = p.heapAnchor;
    rt::HeapAllocate(p, 3970);  // leaves one piece of 20 bytes at offset 10
    before = FreePieces(p, anchor);
    for (uint16_t size : {17, 18, 19, 16, 4}) got.push_back(rt::HeapAllocate(p, size));
    after = FreePieces(p, anchor);
  });
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(before, (Pieces{{10, 20}}));
  // 17, 18 and 19 leave 1 to 3 bytes: a second heap segment of 64 KB serves them.
  auto allocations = TraceLines(o.trace, "4800");
  ASSERT_EQ(allocations.size(), 2u) << o.trace;
  EXPECT_NE(allocations[1].find("allocate 4096 paragraphs"), std::string::npos);
  for (int i = 0; i < 3; ++i) EXPECT_NE(got[i].segment, anchor) << i;
  // 16 leaves 4 bytes, and 4 takes the piece exactly.
  EXPECT_EQ(got[3], (dos::FarPtr{14, anchor}));
  EXPECT_EQ(got[4], (dos::FarPtr{10, anchor}));
  EXPECT_TRUE(after.empty());
}

TEST(Heap, ReleasedNeighboursBecomeOnePiece) {
  struct Case {
    const char* order;
    std::vector<int> releases;  // of the blocks a (at 4000), b (3920), c (3840)
  };
  const Case cases[] = {
      {"a b c", {0, 1, 2}}, {"c b a", {2, 1, 0}}, {"a c b", {0, 2, 1}}, {"c a b", {2, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    Pieces middle, end;
    auto o = RunHeap([&](rt::Program& p) {
      dos::FarPtr blocks[3];
      for (dos::FarPtr& b : blocks) b = rt::HeapAllocate(p, 80);
      for (size_t i = 0; i < c.releases.size(); ++i) {
        rt::HeapRelease(p, blocks[c.releases[i]], 80);
        if (i == 1) middle = FreePieces(p, p.heapAnchor);
      }
      end = FreePieces(p, p.heapAnchor);
    });
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(end, (Pieces{{10, 4070}}));
    EXPECT_LE(middle.size(), 3u);
  }
  // Released a then c: two pieces apart from the big one; then b joins all three.
  Pieces apart;
  auto o = RunHeap([&](rt::Program& p) {
    dos::FarPtr a = rt::HeapAllocate(p, 80), b = rt::HeapAllocate(p, 80),
                c = rt::HeapAllocate(p, 80);
    rt::HeapAllocate(p, 80);  // keeps c away from the big piece
    rt::HeapRelease(p, a, 80);
    rt::HeapRelease(p, c, 80);
    apart = FreePieces(p, p.heapAnchor);
    rt::HeapRelease(p, b, 80);
    EXPECT_EQ(FreePieces(p, p.heapAnchor), (Pieces{{10, 3750}, {3840, 240}}));
  });
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(apart, (Pieces{{10, 3750}, {3840, 80}, {4000, 80}}));
}

TEST(Heap, ABlockTheHeapDoesNotHoldIsP) {
  struct Case {
    const char* what;
    std::function<void(rt::Program&)> body;
  };
  const Case cases[] = {
      {"released twice, on its own",
       [](rt::Program& p) {
         rt::HeapAllocate(p, 80);
         dos::FarPtr b = rt::HeapAllocate(p, 80);
         rt::HeapAllocate(p, 80);
         rt::HeapRelease(p, b, 80);
         rt::HeapRelease(p, b, 80);
       }},
      {"released twice, after merging with the piece before",
       [](rt::Program& p) {
         rt::HeapAllocate(p, 80);
         dos::FarPtr b = rt::HeapAllocate(p, 80);
         rt::HeapRelease(p, b, 80);
         rt::HeapRelease(p, b, 80);
       }},
      {"running into a free piece",
       [](rt::Program& p) {
         dos::FarPtr a = rt::HeapAllocate(p, 80);
         dos::FarPtr b = rt::HeapAllocate(p, 80);
         rt::HeapRelease(p, a, 80);
         rt::HeapRelease(p, b, 84);
       }},
      {"in no heap segment",
       [](rt::Program& p) {
         dos::FarPtr a = rt::HeapAllocate(p, 80);
         rt::HeapRelease(p, {a.offset, static_cast<uint16_t>(a.segment + 1)}, 80);
       }},
      {"before any memory came from DOS",
       [](rt::Program& p) { rt::HeapRelease(p, p.Data(0x100), 80); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto o = RunHeap([&](rt::Program& p) {
      p.CallerLocation = 0x00777;
      c.body(p);
    });
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "\r\nError P at address 00777\r\n");
  }
}

TEST(Heap, ARefusalWithASmallerOfferIsTakenUpAndTooLittleIsH) {
  // 23 KiB leave too little for the first 4 KB piece; 30 KiB leave 4 KB but not 64 KB.
  dos::FarPtr small;
  auto o = RunHeap([&](rt::Program& p) { small = rt::HeapAllocate(p, 80); }, 23);
  ASSERT_EQ(o.status, 0) << o.err;
  auto allocations = TraceLines(o.trace, "4800");
  ASSERT_EQ(allocations.size(), 2u) << o.trace;
  EXPECT_NE(allocations[0].find("256 paragraphs -> error 8"), std::string::npos) << o.trace;

  dos::FarPtr second;
  uint16_t anchor = 0;
  o = RunHeap(
      [&](rt::Program& p) {
        rt::HeapAllocate(p, 80);
        anchor = p.heapAnchor;
        rt::HeapAllocate(p, 3990);
        second = rt::HeapAllocate(p, 100);
        EXPECT_EQ(p.memory.Read16({0, anchor}), second.segment);  // chained at the end
      },
      30);
  ASSERT_EQ(o.status, 0) << o.err;
  allocations = TraceLines(o.trace, "4800");
  ASSERT_EQ(allocations.size(), 3u) << o.trace;
  EXPECT_NE(allocations[1].find("4096 paragraphs -> error 8"), std::string::npos) << o.trace;
  EXPECT_NE(second.segment, anchor);

  struct Case {
    const char* what;
    uint32_t memoryKib;
    std::function<void(dos::MachineConfig&)> configure;
    uint16_t size;
  };
  const Case fatal[] = {
      {"the offer is smaller than the need", 27, nullptr, 8000},
      {"a size that cannot be served at all", 640, nullptr, 65530},
      {"any other refusal", 640,
       [](dos::MachineConfig& c) {
         c.failures.push_back({0x48, std::nullopt, 1, 7});
       },
       80},
  };
  for (const Case& c : fatal) {
    SCOPED_TRACE(c.what);
    Scratch s;
    auto r = s.Run(
        [&](rt::Program& p) {
          p.CallerLocation = 0x00888;
          rt::HeapAllocate(p, c.size);
        },
        Configured([&](dos::MachineConfig& config) {
          config.memoryKib = c.memoryKib;
          if (c.configure) c.configure(config);
        }));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\r\nError H at address 00888\r\n");
  }
}

}  // namespace
