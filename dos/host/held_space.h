#pragma once
// Host space reserved past the end of a closed file, given back on a thread of its own.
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

namespace dos::held_space {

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
