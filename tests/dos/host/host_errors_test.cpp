// SPDX-License-Identifier: GPL-3.0-or-later
// Host errors become DOS error codes in one place: what each errno gives, on a read and on a
// write. An input/output error, and any error the table does not know, is a read fault on a
// read and a write fault on a write.
#include "dos/host/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using dos::DosError;
using dos::HostOp;

struct Mapped {
  int err;
  DosError onRead;
  DosError onWrite;
};

const Mapped kMapping[] = {
    {ENOENT, DosError::kFileNotFound, DosError::kFileNotFound},
    {ENOTDIR, DosError::kPathNotFound, DosError::kPathNotFound},
    {ENAMETOOLONG, DosError::kPathNotFound, DosError::kPathNotFound},
    {ELOOP, DosError::kPathNotFound, DosError::kPathNotFound},
    {EMFILE, DosError::kTooManyOpenFiles, DosError::kTooManyOpenFiles},
    {ENFILE, DosError::kTooManyOpenFiles, DosError::kTooManyOpenFiles},
    {EACCES, DosError::kAccessDenied, DosError::kAccessDenied},
    {EPERM, DosError::kAccessDenied, DosError::kAccessDenied},
    {EISDIR, DosError::kAccessDenied, DosError::kAccessDenied},
    {EROFS, DosError::kAccessDenied, DosError::kAccessDenied},
    {ETXTBSY, DosError::kAccessDenied, DosError::kAccessDenied},
    {EEXIST, DosError::kAccessDenied, DosError::kAccessDenied},
    {EBADF, DosError::kInvalidHandle, DosError::kInvalidHandle},
    {ENOMEM, DosError::kInsufficientMemory, DosError::kInsufficientMemory},
    {EIO, DosError::kReadFault, DosError::kWriteFault},
    // Outside the table: the operation decides.
    {ENXIO, DosError::kReadFault, DosError::kWriteFault},
    {EINVAL, DosError::kReadFault, DosError::kWriteFault},
    {ESTALE, DosError::kReadFault, DosError::kWriteFault},
    {0, DosError::kReadFault, DosError::kWriteFault},
};

TEST(HostErrors, EachErrnoAndOperationGivesItsDosCode) {
  for (const Mapped& m : kMapping) {
    EXPECT_EQ(dos::FromErrno(m.err, HostOp::kRead), m.onRead) << std::strerror(m.err);
    EXPECT_EQ(dos::FromErrno(m.err, HostOp::kWrite), m.onWrite) << std::strerror(m.err);
  }
}

}  // namespace
