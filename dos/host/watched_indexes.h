// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The name indexes of a directory drive's host directories, kept exact under inotify watches.
//
// Another program may create, remove or rename entries during a run. Each indexed directory is
// watched from before it is listed, and the events pending are applied before every use, so
// that an index never shows a name that is gone nor hides one that exists at the moment it is
// looked at. An index is dropped when the event queue overflows and when its directory itself
// is removed or moved; it is listed again at its next use. A directory that can have no
// watch (the user's limit of watches reached, or a file system that tells nothing of other
// machines' changes: NFS, SMB, FUSE and their kind) has no index, and is listed at every
// lookup.
//
// A watch is not free: the kernel makes the closing of an inotify instance that held one wait
// for a grace period, some 10 to 15 ms, which would double the run of a small collection. A
// directory is therefore listed at each lookup, as it always may be, until its listings have
// cost about as much, and only then watched and indexed. (Handing the instance to io_uring's
// own worker to let go after the run would spare the run the wait, but such instances outlive
// their runs, counted against the user's limit of them: bursts of runs exhaust it.)
//
// The events are read before every use, one system call that finds the run's own last create.
// An io_uring multishot read of the instance into buffers in memory spares the call but not
// the read itself, which the kernel then makes as task work at the create's return, and costs
// more in all (bench/README.md).
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "dos/drives/name_index.h"

namespace dos {

class WatchedIndexes {
 public:
  // A host directory, by its device and inode.
  using DirectoryId = std::pair<dev_t, ino_t>;

  // Names are read as DOS names in `codePage`.
  explicit WatchedIndexes(const CodePage& codePage) : codePage_(codePage) {}
  ~WatchedIndexes();
  WatchedIndexes(const WatchedIndexes&) = delete;
  WatchedIndexes& operator=(const WatchedIndexes&) = delete;

  // The index of the directory, up to date; nullptr when it has none.
  NameIndex* Find(const DirectoryId& id);
  // The same without applying the events pending: only to tell whether it has one.
  NameIndex* Peek(const DirectoryId& id);
  // Watches and lists the directory open (for reading) at `fd`, which it takes over; its
  // index, or nullptr when it can have no watch. `id` receives the directory's identity.
  NameIndex* Start(int fd, DirectoryId* id);
  // The layer itself made the entry `name`: it is in the index at once.
  void Created(const DirectoryId& id, std::string_view name);
  // False for a directory known to have no watch to be had, or no index to be made.
  bool MayWatch(const DirectoryId& id) const { return unwatchable_.count(id) == 0; }
  void Unwatchable(const DirectoryId& id) { unwatchable_.insert(id); }
  // The directory was listed without an index, `entries` names; true once its listings have
  // cost more than a watch would.
  void Listed(const DirectoryId& id, size_t entries) { listed_[id] += entries; }
  bool WorthWatching(const DirectoryId& id) const;

  // The names listed in one directory before it is watched and indexed: reading 20,000
  // names costs about what a watch costs.
  static constexpr uint64_t kListingBudget = 20000;

  // For tests: while refused, no directory gets a watch, as when the user's limit is reached.
  static void RefuseWatches(bool refuse);
  // For tests: the names listed before a watch; 0 watches a directory at its first lookup.
  static void SetListingBudget(uint64_t entries);

 private:
  struct Watched {
    DirectoryId id;
    NameIndex names;
  };
  // Applies every event queued so far.
  void Update();
  void Drop(int wd, bool watchGone);

  const CodePage& codePage_;
  int inotify_ = -1;  // opened with the first watch
  std::unordered_map<int, Watched> byWatch_;
  std::map<DirectoryId, int> watchOf_;
  std::set<DirectoryId> unwatchable_;
  std::map<DirectoryId, uint64_t> listed_;
};

}  // namespace dos
