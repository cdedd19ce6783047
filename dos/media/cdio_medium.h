#pragma once
// What libcdio reads: a cue sheet with its .bin, a cdrdao .toc, or a CD drive's block device. The
// medium is the disc's first data track, in mode 1 or mode 2 form 1.
#include <cstdint>
#include <string>

#include "dos/media/medium.h"

typedef struct _CdIo CdIo_t;

namespace dos {

class CdioMedium : public Medium {
 public:
  // True when libcdio should read the path: a block device, or a file it knows as a sheet.
  static bool Reads(const std::string& hostPath);

  // Opens the disc at hostPath; throws std::invalid_argument with libcdio's reason.
  explicit CdioMedium(const std::string& hostPath);
  ~CdioMedium() override;
  CdioMedium(const CdioMedium&) = delete;
  CdioMedium& operator=(const CdioMedium&) = delete;

  uint32_t Read(uint64_t first, uint32_t count, uint8_t* out) override;
  uint32_t SessionStart() const override { return first_; }

 private:
  CdIo_t* cdio_ = nullptr;
  uint32_t first_ = 0;  // the data track's first sector
  uint32_t last_ = 0;   // and its last
};

}  // namespace dos
