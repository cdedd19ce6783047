// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What libcdio reads: a CD drive's block device. The medium is every data track of the disc in
// it, in mode 1 or mode 2 form 1, with the file system of the disc's last session.
#include <cstdint>
#include <string>

#include "dos/media/medium.h"

typedef struct _CdIo CdIo_t;

namespace dos {

class CdioMedium : public Medium {
 public:
  // True when libcdio should read the path: a block device.
  static bool Reads(const std::string& hostPath);

  // Opens the disc at hostPath; throws std::invalid_argument with libcdio's reason.
  explicit CdioMedium(const std::string& hostPath);
  ~CdioMedium() override;
  CdioMedium(const CdioMedium&) = delete;
  CdioMedium& operator=(const CdioMedium&) = delete;

  uint32_t Read(uint64_t first, uint32_t count, uint8_t* out) override;
  uint32_t SessionStart() const override { return sessionStart_; }

 private:
  CdIo_t* cdio_ = nullptr;
  uint32_t first_ = 0;         // the first data track's first sector
  uint32_t last_ = 0;          // the last data track's last sector
  uint32_t sessionStart_ = 0;  // the file system's session
};

}  // namespace dos
