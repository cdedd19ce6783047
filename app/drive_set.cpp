// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/drive_set.h"

#include "dos/drive_factory.h"

namespace app {
namespace {

constexpr char kCurrentDrive = 'C';

const dos::CodePage& CodePageOf(unsigned number) {
  const dos::CodePage* page = dos::CodePage::Find(number);
  return page != nullptr ? *page : dos::CodePage::Default();
}

}  // namespace

DriveSet::DriveSet(const dos::MachineConfig& config)
    : config_(config), codePage_(CodePageOf(config.codePage)) {}

std::string DriveSet::HostPathOf(char letter) const {
  const auto given = config_.drives.find(letter);
  if (given != config_.drives.end()) return given->second;
  return letter == kCurrentDrive ? config_.currentDirectory : std::string();
}

bool DriveSet::ReadOnly(char letter) const {
  const auto given = config_.readOnly.find(letter);
  return given != config_.readOnly.end() && given->second;
}

dos::Drive* DriveSet::Of(char letter) {
  if (const auto made = made_.find(letter); made != made_.end()) return made->second.get();
  if (letter != kCurrentDrive && config_.drives.count(letter) == 0) return nullptr;
  return (made_[letter] = dos::MakeDrive(HostPathOf(letter), codePage_)).get();
}

std::map<std::string, std::unique_ptr<dos::Drive>> DriveSet::Release() {
  std::map<std::string, std::unique_ptr<dos::Drive>> drives;
  for (auto& [letter, drive] : made_) drives.emplace(HostPathOf(letter), std::move(drive));
  made_.clear();
  return drives;
}

}  // namespace app
