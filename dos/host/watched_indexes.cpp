// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/host/watched_indexes.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "dos/host/drive_root.h"

namespace dos {
namespace {

bool watchesRefused = false;
uint64_t listingBudget = WatchedIndexes::kListingBudget;

// File systems whose directories change behind the kernel's back: a change made by another
// machine sends no event.
constexpr long kRemoteFileSystems[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x65735546,  // FUSE
    0x01021997,  // 9P
    0x00C36400,  // Ceph
    0x5346414F,  // AFS
    0x6B414653,  // kAFS
    0x73757245,  // Coda
    0x7461636F,  // OCFS2
    0x01161970,  // GFS2
    0x0BD00BD0,  // Lustre
};

bool Remote(int fd) {
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return true;
  const long type = static_cast<long>(fs.f_type);
  return std::find(std::begin(kRemoteFileSystems), std::end(kRemoteFileSystems), type) !=
         std::end(kRemoteFileSystems);
}

constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                             IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kDirectoryGone = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

void WatchedIndexes::RefuseWatches(bool refuse) {
  watchesRefused = refuse;
}

void WatchedIndexes::SetListingBudget(uint64_t entries) {
  listingBudget = entries;
}

bool WatchedIndexes::WorthWatching(const DirectoryId& id) const {
  if (listingBudget == 0) return true;
  const auto at = listed_.find(id);
  return at != listed_.end() && at->second >= listingBudget;
}

WatchedIndexes::~WatchedIndexes() {
  if (inotify_ >= 0) close(inotify_);
}

void WatchedIndexes::Drop(int wd, bool watchGone) {
  const auto at = byWatch_.find(wd);
  if (at == byWatch_.end()) return;
  if (!watchGone) inotify_rm_watch(inotify_, wd);
  watchOf_.erase(at->second.id);
  byWatch_.erase(at);
}

void WatchedIndexes::Update() {
  if (byWatch_.empty()) return;
  // One read takes every event queued at its moment, unless they fill the buffer.
  constexpr size_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;
  alignas(inotify_event) char buf[16 * 1024];
  for (;;) {
    const ssize_t n = read(inotify_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (const char* p = buf; p < buf + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      p += sizeof(inotify_event) + e->len;
      if ((e->mask & IN_Q_OVERFLOW) != 0) {
        while (!byWatch_.empty()) Drop(byWatch_.begin()->first, false);
        continue;
      }
      if ((e->mask & kDirectoryGone) != 0) {
        Drop(e->wd, (e->mask & IN_IGNORED) != 0);
        continue;
      }
      const auto at = byWatch_.find(e->wd);
      if (at == byWatch_.end() || e->len == 0) continue;
      const std::string_view name = e->name;  // padded with NULs to its length
      if ((e->mask & (IN_CREATE | IN_MOVED_TO)) != 0) at->second.names.Insert(name);
      if ((e->mask & (IN_DELETE | IN_MOVED_FROM)) != 0) at->second.names.Erase(name);
    }
    if (static_cast<size_t>(n) + kLargestEvent <= sizeof buf) return;
  }
}

NameIndex* WatchedIndexes::Find(const DirectoryId& id) {
  Update();
  return Peek(id);
}

NameIndex* WatchedIndexes::Peek(const DirectoryId& id) {
  const auto at = watchOf_.find(id);
  return at == watchOf_.end() ? nullptr : &byWatch_.at(at->second).names;
}

void WatchedIndexes::Created(const DirectoryId& id, std::string_view name) {
  // The event of the create is queued already; applied later, it changes nothing.
  if (NameIndex* index = Peek(id)) index->Insert(name);
}

NameIndex* WatchedIndexes::Start(int fd, DirectoryId* id) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return nullptr;
  }
  *id = {st.st_dev, st.st_ino};
  if (NameIndex* known = Find(*id)) {
    close(fd);
    return known;
  }
  if (inotify_ < 0 && !watchesRefused) inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The watch is set on the directory open here, whatever its path has become meanwhile.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int wd = watchesRefused || inotify_ < 0 || Remote(fd)
                     ? -1
                     : inotify_add_watch(inotify_, self.c_str(), kEvents);
  if (wd < 0) {
    Unwatchable(*id);
    close(fd);
    return nullptr;
  }
  // Listed after the watch is set: a change made while it is listed is applied on top, in
  // order, and each event makes the name exist or not as it finally does.
  ErrorOr<std::vector<std::string>> names = ReadNames(fd);
  if (names.IsError()) {
    inotify_rm_watch(inotify_, wd);
    return nullptr;
  }
  Watched& w = byWatch_[wd];
  w.id = *id;
  w.names = NameIndex(names.Value(), codePage_);
  watchOf_[*id] = wd;
  return &w.names;
}

}  // namespace dos
