// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/services/fail_rules.h"

namespace dos {

FailRules::FailRules(std::vector<FailRule> rules) {
  for (FailRule& r : rules) rules_.push_back({r, 0});
}

void FailRules::AsRefused(Arena& arena, Registers& regs) {
  if (regs.ah() == 0x48) {
    ErrorOr<uint16_t> largest = arena.LargestFree();
    regs.bx = largest.IsError() ? 0 : largest.Value();
  } else if (regs.ah() == 0x4A) {
    ErrorOr<uint16_t> largest = arena.LargestFor(regs.es);
    regs.bx = largest.IsError() ? 0 : largest.Value();
  }
}

namespace {

struct Listed {
  uint8_t function;
  bool fails;
};

constexpr Listed kFunctions[] = {
#define DOS_FUNCTION(number, name, fails) {number, fails},
#include "dos/services/functions.def"
#undef DOS_FUNCTION
};

}  // namespace

bool FailRules::MayFail(uint8_t function) {
  for (const Listed& f : kFunctions) {
    if (f.function == function) return f.fails;
  }
  return false;
}

std::string FailRules::Failable() {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string list;
  for (const Listed& f : kFunctions) {
    if (!f.fails) continue;
    if (!list.empty()) list += ' ';
    list += kDigits[f.function >> 4];
    list += kDigits[f.function & 15];
  }
  return list;
}

const FailRule* FailRules::Check(uint8_t ah, uint8_t al) {
  const FailRule* result = nullptr;
  for (Counted& c : rules_) {
    if (c.rule.function != ah || (c.rule.subfunction && *c.rule.subfunction != al)) continue;
    if (++c.calls == c.rule.nth && !result) result = &c.rule;
  }
  return result;
}

unsigned FailRules::CallsBeforeTurn(uint8_t ah, uint8_t al, unsigned most) const {
  for (const Counted& c : rules_) {
    if (c.rule.function != ah || (c.rule.subfunction && *c.rule.subfunction != al)) continue;
    if (c.calls < c.rule.nth && c.rule.nth - c.calls - 1 < most) most = c.rule.nth - c.calls - 1;
  }
  return most;
}

void FailRules::CountCalls(uint8_t ah, uint8_t al, unsigned calls) {
  for (Counted& c : rules_) {
    if (c.rule.function == ah && (!c.rule.subfunction || *c.rule.subfunction == al))
      c.calls += calls;
  }
}

}  // namespace dos
