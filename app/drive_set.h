// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drives a run would have, made from the command's configuration through the layer's
// factory, each only when first asked for: what the command looks at around a run without
// running it.
#include <map>
#include <memory>
#include <string>

#include "dos/code_page.h"
#include "dos/drives/drive.h"
#include "dos/machine_config.h"

namespace app {

class DriveSet {
 public:
  explicit DriveSet(const dos::MachineConfig& config);

  // The drive of an upper-case letter, or nullptr when no option maps it (C always is one).
  // Throws std::invalid_argument, with the factory's reason, when it cannot be made.
  dos::Drive* Of(char letter);
  // The host path the drive's names are relative to, as given.
  std::string HostPathOf(char letter) const;
  bool ReadOnly(char letter) const;
  const dos::CodePage& Names() const { return codePage_; }
  // The drives made so far, by the host paths they were made from, for the machine of the run.
  std::map<std::string, std::unique_ptr<dos::Drive>> Release();

 private:
  const dos::MachineConfig& config_;
  const dos::CodePage& codePage_;
  std::map<char, std::unique_ptr<dos::Drive>> made_;
};

}  // namespace app
