// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --fail: the NTH call of a function fails with a chosen code, without touching the host.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/error_or.h"
#include "dos/machine_config.h"
#include "dos/registers.h"
#include "dos/services/arena.h"

namespace dos {

class FailRules {
 public:
  explicit FailRules(std::vector<FailRule> rules);

  bool Empty() const { return rules_.empty(); }
  // Counts the call against every rule it matches; the first rule whose turn it is, or null.
  const FailRule* Check(uint8_t ah, uint8_t al);
  // How many calls of the function may come before the next rule's turn, at most `most`; and
  // those calls counted, none of them failing.
  unsigned CallsBeforeTurn(uint8_t ah, uint8_t al, unsigned most) const;
  void CountCalls(uint8_t ah, uint8_t al, unsigned calls);
  // Leaves in `regs`, besides carry and the code, what a real refusal of the call would: the
  // program learns of a refused 48h or 4Ah the largest block it could have had, in BX.
  static void AsRefused(Arena& arena, Registers& regs);

  // The functions a rule may name, and their list as --fail's usage gives it ("3C 3D ...").
  static bool MayFail(uint8_t function);
  static std::string Failable();

 private:
  struct Counted {
    FailRule rule;
    unsigned calls = 0;
  };
  std::vector<Counted> rules_;
};

}  // namespace dos
