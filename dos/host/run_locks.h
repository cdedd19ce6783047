// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sharing rule between catconv runs, as DOS with SHARE keeps it between programs.
//
// Within one run the handle table keeps the rule (handle_table.h). Between runs each host file
// that a run reads or writes carries an open file description lock over the whole file
// (F_OFD_SETLK): a read lock while the run reads it, a write lock while it writes it. The locks
// are advisory and only catconv runs take them, so other programs are not hindered. A create
// needs the write lock, so it fails while another run reads or writes the file; an open with
// "deny write" needs the read lock, so it fails while another run writes it.
//
// A file system that cannot lock (a FUSE or network folder answering EOPNOTSUPP, ENOLCK or
// EINVAL; any answer but "held") cannot keep the rule: its files are taken as free, so that the
// program sees the same calls as anywhere, and the folder is noted, for the command to say that the
// run's files there were not protected from another run.
#include <string>

namespace dos::run_locks {

// Takes the lock on the file open at `fd`; false when another run holds one that conflicts.
bool Take(int fd, bool writing);

// Drops the lock while `fd` stays open (a descriptor kept to give space back after a close).
void Release(int fd);

// The folder of the first file that could not be locked since Forget(); "" when every lock
// call could be made.
std::string Unprotected();
void Forget();

// For tests: while `err` is not 0, every lock call fails with it, as on a file system that
// cannot lock.
void RefuseWith(int err);

}  // namespace dos::run_locks
