// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/message_text.h"

namespace dos {

RegularFile OpenRegularFile(const std::string& path) {
  RegularFile file;
  // Without O_NONBLOCK the open of a FIFO waits for a writer; O_NOCTTY keeps a terminal from
  // becoming the command's. What is no regular file is refused once open, by what is open.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    file.why = HostReason(errno);
  } else if (!S_ISREG(st.st_mode)) {
    file.why = "not a regular file";
  } else {
    // Reads of a regular file never wait; the flag goes so that it cannot surprise a reader.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
      file.fd = fd;
      file.size = static_cast<uint64_t>(st.st_size);
      return file;
    }
    file.why = HostReason(errno);
  }
  if (fd >= 0) close(fd);
  return file;
}

}  // namespace dos
