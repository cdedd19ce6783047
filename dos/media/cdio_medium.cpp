// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/cdio_medium.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include "dos/loaded_library.h"

namespace dos {
namespace {

// clang-format off
#define CATCONV_LIBCDIO_FUNCTIONS(F) \
  F(cdio_destroy) \
  F(cdio_get_first_track_num) \
  F(cdio_get_last_session) \
  F(cdio_get_num_tracks) \
  F(cdio_get_track_format) \
  F(cdio_get_track_last_lsn) \
  F(cdio_get_track_lsn) \
  F(cdio_log_set_handler) \
  F(cdio_open) \
  F(cdio_read_data_sectors)
// clang-format on

CATCONV_LOADED_LIBRARY(Libcdio, Cdio, CATCONV_LIBCDIO_SONAME, "a disc drive",
                       CATCONV_LIBCDIO_FUNCTIONS)

// libcdio reports on standard error, which belongs to the program; its first warning while a
// disc is opened is kept as the reason the disc cannot be read.
std::string* firstWarning = nullptr;

void KeepFirstWarning(cdio_log_level_t level, const char* message) {
  if (firstWarning != nullptr && firstWarning->empty() && level >= CDIO_LOG_WARN)
    *firstWarning = message;
}

}  // namespace

bool CdioMedium::Reads(const std::string& hostPath) {
  struct stat st {};
  return stat(hostPath.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

CdioMedium::CdioMedium(const std::string& hostPath) {
  std::string warning;
  firstWarning = &warning;
  Cdio().cdio_log_set_handler(KeepFirstWarning);
  cdio_ = Cdio().cdio_open(hostPath.c_str(), DRIVER_UNKNOWN);
  firstWarning = nullptr;
  if (cdio_ == nullptr) {
    throw std::invalid_argument(hostPath + ": " +
                                (warning.empty() ? "not a readable disc" : warning));
  }
  // A drive reads every session of its disc, and says where the last one starts (from the
  // disc's table of contents): the file system there is the disc's, and it may point into the
  // data tracks of the sessions before it.
  bool found = false;
  const track_t firstTrack = Cdio().cdio_get_first_track_num(cdio_);
  const track_t tracks = Cdio().cdio_get_num_tracks(cdio_);
  for (track_t t = firstTrack; tracks != CDIO_INVALID_TRACK && t < firstTrack + tracks; ++t) {
    const track_format_t format = Cdio().cdio_get_track_format(cdio_, t);
    if (format != TRACK_FORMAT_DATA && format != TRACK_FORMAT_XA) continue;
    const lsn_t start = Cdio().cdio_get_track_lsn(cdio_, t);
    const lsn_t last = Cdio().cdio_get_track_last_lsn(cdio_, t);
    if (start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < start) continue;
    if (!found) first_ = sessionStart_ = static_cast<uint32_t>(start);
    last_ = static_cast<uint32_t>(last);
    found = true;
  }
  if (!found) {
    Cdio().cdio_destroy(cdio_);
    throw std::invalid_argument(hostPath + ": no data track");
  }
  lsn_t lastSession = CDIO_INVALID_LSN;
  if (Cdio().cdio_get_last_session(cdio_, &lastSession) == DRIVER_OP_SUCCESS &&
      lastSession >= static_cast<lsn_t>(first_) && lastSession <= static_cast<lsn_t>(last_)) {
    sessionStart_ = static_cast<uint32_t>(lastSession);
  }
}

CdioMedium::~CdioMedium() {
  Cdio().cdio_destroy(cdio_);
}

uint32_t CdioMedium::Read(uint64_t first, uint32_t count, uint8_t* out) {
  // libcdio reads past the end of a track's file without complaint: the data tracks' extent
  // bounds what the medium gives.
  if (first < first_ || first > last_) return 0;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, last_ - first + 1));
  if (Cdio().cdio_read_data_sectors(cdio_, out, static_cast<lsn_t>(first), kSectorBytes, n) ==
      DRIVER_OP_SUCCESS) {
    return n;
  }
  // Which of them failed: the ones before it are good.
  for (uint32_t s = 0; s < n; ++s) {
    if (Cdio().cdio_read_data_sectors(cdio_, out + size_t{s} * kSectorBytes,
                                      static_cast<lsn_t>(first + s), kSectorBytes,
                                      1) != DRIVER_OP_SUCCESS) {
      return s;
    }
  }
  return n;
}

}  // namespace dos
