// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Host space held for a file: reserved ahead while the file is written, and what lies past the
// end of the closed file given back on a thread of its own.
//
// A file written behind a buffer has the host space for the bytes held back reserved before
// they are taken (fallocate, keeping the size): without it, a full disc would only show when
// the buffer is written back, long after DOS's answer, not as the short count of the very write
// that does not fit. A file that goes on being written is reserved ahead in extents that grow
// as it does: the first is one page, each next one Reservation::kGrowth times the last, up to
// Reservation::kMostBytes. Space held past the end of a closed file costs the host a
// truncation, whatever its size, while a file that ends in the page held for it holds nothing
// past its end; every reservation is a system call, so a long file is reserved in few large
// extents. When the disc has no room for a whole extent, space that other files are giving
// back is waited for and then one page is asked for; failing that, the writes go straight
// through, so a really full disc still shows at the very write. Where the host cannot reserve
// at all, every write goes straight through.
//
// Giving it back is a truncation to the file's own size, and on a disc mounted with online
// discard (ext4 with `discard`) that truncation waits a quarter of a millisecond whenever it frees
// blocks: at every close of a file written, a tenth of a whole conversion's time. The close
// hands the work over with a duplicate of its descriptor, so that its own close still reports
// its own errors, and goes on. Nothing the handles see changes: the give-back never changes a
// file's size or contents, and whatever could meet it waits for it first:
// - emptying a file to write it again (AwaitFile, by its identity);
// - a reservation that the disc refuses for lack of space (AwaitAll, then asked again);
// - the end of a run (AwaitAll), so that the disc is as DOS left it when the command ends.
#include <cstdint>

#include "dos/drives/open_file.h"
#include "dos/host/file_system_traits.h"

namespace dos::held_space {

// The space reserved for one file, from its position on, as the policy above grows it.
class Reservation {
 public:
  static constexpr uint64_t kFirstBytes = kHostPageBytes;
  static constexpr uint64_t kGrowth = 16;
  static constexpr uint64_t kMostBytes = 4 * 1024 * 1024;

  // True when space is held for the byte at `position`; the space held then ends at End().
  bool Holds(uint64_t position) const { return position >= start_ && position < end_; }
  uint64_t End() const { return end_; }
  // True before the first reservation or page held by a write.
  bool None() const { return end_ == 0; }

  // Holds space from `position` on, one byte at least, for the file open at `fd`; false when
  // none can be had.
  bool At(int fd, uint64_t position);
  // The page that the file's first write took straight to the host holds its own space from
  // `start` up to `pageEnd`: the next extent is the one after the first.
  void HeldByWrite(uint64_t start, uint64_t pageEnd);
  // Where every reservation asked for ends, to be given back after the close (0: none), and
  // forgets it.
  uint64_t TakeHeldEnd();

 private:
  uint64_t start_ = 0;  // the host holds space from here
  uint64_t end_ = 0;    // up to here
  uint64_t heldEnd_ = 0;
  uint64_t step_ = kFirstBytes;  // the extent the next reservation asks for
  bool unsupported_ = false;
};

// Gives back what lies past the end of the file open at `fd`, up to `heldEnd`, and leaves the
// blocks of its data alone. Waits for it.
void GiveBackNow(int fd, uint64_t heldEnd);

// Takes `fd` over: gives back as GiveBackNow does, then closes it. Done at once, on this
// thread, where no thread can be started.
void GiveBackLater(int fd, uint64_t heldEnd, const FileIdentity& id);

// Returns when nothing is left to give back for the file `id`.
void AwaitFile(const FileIdentity& id);

// Returns when nothing is left to give back; false when nothing was pending.
bool AwaitAll();

}  // namespace dos::held_space
