#include "dos/fail_rules.h"

namespace dos {

FailRules::FailRules(std::vector<FailRule> rules) {
  for (FailRule& r : rules) rules_.push_back({r, 0});
}

bool FailRules::MayFail(uint8_t function) {
  switch (function) {
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x40:
    case 0x42:
    case 0x48:
    case 0x4A:
      return true;
    default:
      return false;
  }
}

std::optional<DosError> FailRules::Check(uint8_t ah, uint8_t al) {
  std::optional<DosError> result;
  for (Counted& c : rules_) {
    if (c.rule.function != ah || (c.rule.subfunction && *c.rule.subfunction != al)) continue;
    if (++c.calls == c.rule.nth && !result) result = static_cast<DosError>(c.rule.code);
  }
  return result;
}

}  // namespace dos
