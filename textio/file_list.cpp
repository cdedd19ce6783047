// SPDX-License-Identifier: GPL-3.0-or-later
// The blocks of the file variables: creation, the list of all blocks, and their release.
#include <cstring>

#include "rt/runtime.h"
#include "textio/files.h"

namespace textio {
namespace {

constexpr uint16_t kMinHeapBlock = 4;

void Unlink(rt::Program& p, Block b) {
  ++p.fileListChanges;
  dos::FarPtr at = b.Address();
  if (p.FileList == at) {
    p.FileList = b.Next();
    return;
  }
  for (dos::FarPtr cur = p.FileList; !cur.IsNull();) {
    Block c(p.memory, cur);
    dos::FarPtr next = c.Next();
    if (next == at) {
      c.SetNext(b.Next());
      return;
    }
    cur = next;
  }
}

}  // namespace

bool BlockOf(rt::Program& p, FileVar f, dos::FarPtr& block) {
  dos::FarPtr ref = p.memory.ReadFar(f.slot);
  if (ref.IsNull()) return false;
  // The same reference in the same variable, with the list unchanged since it was found
  // there: it is still listed, and only its Owner is looked at again.
  if (p.knownAt == p.fileListChanges && ref == p.knownBlock && f.slot == p.knownSlot) {
    if (Block(p.memory, ref).Owner() != f.slot) return false;
    block = ref;
    return true;
  }
  // A stale reference, or one copied from another variable, does not count: only a listed
  // block owned by this very variable does. The list is walked before the block is read.
  for (dos::FarPtr cur = p.FileList; !cur.IsNull(); cur = Block(p.memory, cur).Next()) {
    if (cur == ref) {
      if (Block(p.memory, cur).Owner() != f.slot) return false;
      block = cur;
      p.knownAt = p.fileListChanges;
      p.knownSlot = f.slot;
      p.knownBlock = cur;
      return true;
    }
  }
  return false;
}

Block LinkNewBlock(rt::Program& p, dos::FarPtr at) {
  std::memset(p.memory.At(at), 0, kBlockSize);
  Block b(p.memory, at);
  b.SetTag(kTag);
  b.SetNext(p.FileList);
  p.FileList = at;
  ++p.fileListChanges;
  return b;
}

Attached AttachBlock(rt::Program& p, FileVar f, uint16_t recordSize) {
  dos::FarPtr existing;
  if (BlockOf(p, f, existing)) return {Block(p.memory, existing), false};

  Block b = LinkNewBlock(p, rt::HeapAllocate(p, kBlockSize));
  if (recordSize == 0) {
    b.SetIsText(true);
    b.SetRecordSize(1);
    b.SetLookAhead(' ');
    b.SetFetchOp(Routine::kGetByte);
    b.SetPutOp(Routine::kPutByte);
  } else {
    b.SetRecordSize(recordSize);
    b.SetFetchOp(Routine::kGetRecord);
    b.SetPutOp(Routine::kPutRecord);
  }
  b.SetHandle(kNoHandle);
  b.SetBufferSize(kBufferSize);
  b.SetOwner(f.slot);
  b.SetOpenOp(Routine::kOpenByName);
  b.SetCloseOp(Routine::kCloseHandle);
  p.memory.WriteFar(f.slot, b.Address());
  return {b, true};
}

void StoreName(rt::Program& p, Block b, const uint8_t* bytes, uint16_t length) {
  FreeName(p, b);
  uint16_t withNul = static_cast<uint16_t>(length + 1u);
  dos::FarPtr at = rt::HeapAllocate(p, withNul < kMinHeapBlock ? kMinHeapBlock : withNul);
  if (length != 0) std::memcpy(p.memory.At(at), bytes, length);
  p.memory.Write8(at.Plus(length), 0);
  b.SetName(at);
  b.SetNameLength(withNul);
}

void FreeName(rt::Program& p, Block b) {
  dos::FarPtr name = b.Name();
  uint16_t length = b.NameLength();
  if (!name.IsNull()) {
    rt::HeapRelease(p, name, length < kMinHeapBlock ? kMinHeapBlock : length);
  }
  b.SetName({});
  b.SetNameLength(0);
}

void ReleaseFile(rt::Program& p, Block b) {
  CloseFile(p, b);
  FreeName(p, b);
  Unlink(p, b);
  // A released block must fail the Tag test even where the heap leaves its bytes as they are.
  b.SetTag(0);
  rt::HeapRelease(p, b.Address(), kBlockSize);
}

void CloseScopeFiles(rt::Program& p, const rt::Frame& frame) {
  for (dos::FarPtr at = p.FileList; !at.IsNull();) {
    Block b(p.memory, at);
    at = b.Next();
    if (frame.Contains(b.Owner())) ReleaseFile(p, b);
  }
}

}  // namespace textio
