// SPDX-License-Identifier: GPL-3.0-or-later
// Memory blocks: 48h and 4Ah, error 8 with the largest block in BX, the bookkeeping paragraphs
// in memory itself.
#include <gtest/gtest.h>

#include "support/layer_fixture.h"

namespace dostest {
namespace {

class MemoryTest : public LayerTest {
 protected:
  MemoryTest() { config.memoryKib = 64; }  // memory ends at segment 1000h

  static dos::Registers Allocate(support::DosCalls& dos, uint16_t paragraphs) {
    return dos.Call(0x4800, paragraphs);
  }
  static dos::Registers Resize(support::DosCalls& dos, uint16_t segment, uint16_t paragraphs) {
    dos::Registers r;
    r.ax = 0x4A00;
    r.bx = paragraphs;
    r.es = segment;
    return dos.Call(r);
  }
};

struct Block {
  uint8_t kind;
  uint16_t owner, size;
};

Block BlockAt(dos::Machine& m, uint16_t segment) {
  const dos::FarPtr mcb{0, static_cast<uint16_t>(segment - 1)};
  return {m.Memory().Read8(mcb), m.Memory().Read16(mcb.Plus(1)), m.Memory().Read16(mcb.Plus(3))};
}

TEST_F(MemoryTest, TheProgramStartsOwningAllMemory) {
  support::RunEntry(config, [&](dos::Machine& m, const dos::EntryState& e) {
    support::DosCalls dos(m, e);
    const Block b = BlockAt(m, e.programPrefix);
    EXPECT_EQ(b.kind, 'Z');
    EXPECT_EQ(b.owner, e.programPrefix);
    EXPECT_EQ(b.size, 0x1000 - e.programPrefix);
    const dos::Registers r = Allocate(dos, 1);
    EXPECT_DOS_ERROR(r, 8);
    EXPECT_EQ(r.bx, 0);
  });
}

TEST_F(MemoryTest, ShrinkThenAllocateUpToTheLargestBlock) {
  support::RunEntry(config, [&](dos::Machine& m, const dos::EntryState& e) {
    support::DosCalls dos(m, e);
    const uint16_t psp = e.programPrefix;
    EXPECT_FALSE(Resize(dos, psp, 0x300).carry);
    EXPECT_EQ(BlockAt(m, psp).kind, 'M');
    EXPECT_EQ(BlockAt(m, psp).size, 0x300);

    const dos::Registers a = Allocate(dos, 0x100);
    EXPECT_OK(a, psp + 0x301);  // right after the program's block and its own paragraph
    EXPECT_EQ(BlockAt(m, a.ax).owner, psp);

    // Everything left: 1000h minus what is used, minus one paragraph of bookkeeping.
    const uint16_t left = static_cast<uint16_t>(0x1000 - (a.ax + 0x100) - 1);
    dos::Registers r = Allocate(dos, 0xFFFF);
    EXPECT_DOS_ERROR(r, 8);
    EXPECT_EQ(r.bx, left);
    r = Allocate(dos, left);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(BlockAt(m, r.ax).kind, 'Z');
    r = Allocate(dos, 1);
    EXPECT_DOS_ERROR(r, 8);
    EXPECT_EQ(r.bx, 0);
  });
}

TEST_F(MemoryTest, GrowingFailsWithTheMostTheBlockCanHave) {
  support::RunEntry(config, [&](dos::Machine& m, const dos::EntryState& e) {
    support::DosCalls dos(m, e);
    const uint16_t psp = e.programPrefix;
    Resize(dos, psp, 0x300);
    const uint16_t a = Allocate(dos, 0x10).ax;
    ASSERT_FALSE(Resize(dos, a, 0x8).carry);  // leaves a free block of 7 after it
    dos::Registers r = Resize(dos, psp, 0x400);
    EXPECT_DOS_ERROR(r, 8);
    EXPECT_EQ(r.bx, 0x300);  // the next block is taken
    r = Resize(dos, a, 0xF000);
    EXPECT_DOS_ERROR(r, 8);
    const uint16_t most = r.bx;
    EXPECT_EQ(most, 0x1000 - a);  // everything up to the top
    EXPECT_FALSE(Resize(dos, a, most).carry);
    EXPECT_EQ(BlockAt(m, a).kind, 'Z');
    EXPECT_DOS_ERROR(Allocate(dos, 1), 8);
  });
}

TEST_F(MemoryTest, BadBlocksAndABrokenChain) {
  support::RunEntry(config, [&](dos::Machine& m, const dos::EntryState& e) {
    support::DosCalls dos(m, e);
    Resize(dos, e.programPrefix, 0x300);
    EXPECT_DOS_ERROR(Resize(dos, e.programPrefix + 1, 1), 9);
    const uint16_t a = Allocate(dos, 0x10).ax;
    m.Memory().Write8({0, static_cast<uint16_t>(a - 1)}, 'X');
    EXPECT_DOS_ERROR(Allocate(dos, 1), 7);
    EXPECT_DOS_ERROR(Resize(dos, e.programPrefix, 1), 7);
  });
}

}  // namespace
}  // namespace dostest
