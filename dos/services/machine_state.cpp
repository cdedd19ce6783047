// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/services/machine_state.h"

#include <stdexcept>

#include "dos/host/run_locks.h"

namespace dos {

namespace {

const CodePage& CodePageOf(unsigned number) {
  const CodePage* page = CodePage::Find(number);
  if (page == nullptr) {
    throw std::invalid_argument("--codepage " + std::to_string(number) + ": " +
                                *CodePage::Problem(number));
  }
  return *page;
}

}  // namespace

MachineState::MachineState(MachineConfig c, DriveMaker makeDrive)
    : config(std::move(c)),
      codePage(CodePageOf(config.codePage)),
      memory(config.memoryKib),
      arena(memory),
      failures(config.failures) {
  run_locks::Forget();
  auto slot = [&](char letter) -> DriveSlot& {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') {
      throw std::invalid_argument(std::string("no drive letter: ") + letter);
    }
    return drives[static_cast<size_t>(letter - 'A')];
  };
  for (const auto& [letter, path] : config.drives) slot(letter).drive = makeDrive(path, codePage);
  if (!slot(kCurrentDrive).drive)
    slot(kCurrentDrive).drive = makeDrive(config.currentDirectory, codePage);
  for (const auto& [letter, on] : config.readOnly) slot(letter).readOnly = on;
  for (const auto& [letter, bytes] : config.freeBytes) slot(letter).freeBytes = bytes;
  if (!config.tracePath.empty()) trace.Open(config.tracePath);
  plain = !trace.On() && failures.Empty() && !config.recordCalls;
  handles = FreshHandles();
}

std::unique_ptr<HandleTable> MachineState::FreshHandles() const {
  return std::make_unique<HandleTable>(config.hostStdin, config.hostStdout, config.hostStderr,
                                       config.utf8Terminal ? &codePage : nullptr);
}

DriveSlot* MachineState::DriveFor(char letter) {
  if (letter == 0) letter = kCurrentDrive;
  if (letter < 'A' || letter > 'Z') return nullptr;
  DriveSlot& d = drives[static_cast<size_t>(letter - 'A')];
  return d.drive ? &d : nullptr;
}

ErrorOr<std::string> MachineState::ReadName(FarPtr p) const {
  const uint8_t* b = memory.At(p);
  for (size_t n = 0; n < 128; ++n) {
    if (b[n] == 0) return std::string(reinterpret_cast<const char*>(b), n);
  }
  return DosError::kPathNotFound;
}

}  // namespace dos
