// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a routine are released when it returns: exactly those whose variable lies in
// its frame, newest first, with their buffers and names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/system_run.h"
#include "textio/files.h"

namespace {

using system_test::Scratch;
using system_test::TraceLines;
using textio::FileVar;

std::vector<dos::FarPtr> List(rt::Program& p) {
  std::vector<dos::FarPtr> blocks;
  for (dos::FarPtr at = p.FileList; !at.IsNull() && blocks.size() < 20;
       at = textio::Block(p.memory, at).Next()) {
    blocks.push_back(at);
  }
  return blocks;
}

uint16_t FreeBytes(rt::Program& p) {
  uint32_t sum = 0;
  for (uint16_t at = p.memory.Read16({4, p.heapAnchor}); at != 0;
       at = p.memory.Read16({at, p.heapAnchor})) {
    sum += p.memory.Read16({static_cast<uint16_t>(at + 2), p.heapAnchor});
  }
  return static_cast<uint16_t>(sum);
}

TEST(FilesScope, AReturningRoutineReleasesItsOwnFilesOnly) {
  Scratch s;
  s.Write("IN.TXT", "in");
  std::vector<dos::FarPtr> during, after, end;
  dos::FarPtr outerBlock;
  uint16_t freeBefore = 0, freeAfterInner = 0, freeAtEnd = 0;
  uint8_t peeked = 0;
  auto o = s.Run([&](rt::Program& p) {
    rt::Frame outer(p, 4);
    FileVar in{outer.Local(0)};
    system_test::Bind(p, in, "IN.TXT");
    textio::ResetFile(p, in, 0);
    outerBlock = p.memory.ReadFar(in.slot);
    {
      rt::Frame inner(p, 8);
      FileVar written{inner.Local(0)}, unopened{inner.Local(4)};
      system_test::Bind(p, written, "OUT.TXT");
      textio::RewriteFile(p, written, 0);
      textio::Put(p, system_test::BlockAt(p, written), 'w');
      system_test::BlockAt(p, written).Clear(textio::kAtLineEnd);
      system_test::Bind(p, unopened, "NEVER.TXT");
      freeBefore = FreeBytes(p);
      during = List(p);
      textio::CloseScopeFiles(p, inner);
      after = List(p);
      freeAfterInner = FreeBytes(p);
    }
    peeked = textio::Peek(p, in);
    textio::CloseScopeFiles(p, outer);
    end = List(p);
    freeAtEnd = FreeBytes(p);
  });
  ASSERT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(during.size(), 5u);
  EXPECT_EQ(after, (std::vector<dos::FarPtr>{outerBlock, during[3], during[4]}));
  EXPECT_EQ(end, (std::vector<dos::FarPtr>{during[3], during[4]}));
  EXPECT_EQ(peeked, 'i');
  EXPECT_EQ(s.Read("OUT.TXT"), "w\r\n");
  EXPECT_FALSE(s.Exists("NEVER.TXT"));
  // Two blocks, a buffer and two names came back; at the end the heap is whole again.
  EXPECT_EQ(freeAfterInner - freeBefore, 2 * 80 + 128 + 8 + 10);
  EXPECT_EQ(freeAtEnd, 4070);
  EXPECT_EQ(TraceLines(o.trace, "3E00").size(), 2u) << o.trace;
}

}  // namespace
