#include "dos/name_index.h"

#include "dos/name_resolver.h"

namespace dos {

NameIndex::NameIndex(const std::vector<std::string>& names) {
  names_.reserve(names.size());
  for (const std::string& name : names) Insert(name);
}

NameIndex::Names::const_iterator NameIndex::Exact(std::string_view name) const {
  auto [from, to] = names_.equal_range(name);
  for (; from != to; ++from) {
    if (*from == name) return from;
  }
  return names_.end();
}

void NameIndex::Insert(std::string_view name) {
  if (!Has(name)) names_.emplace(name);
}

void NameIndex::Erase(std::string_view name) {
  const auto at = Exact(name);
  if (at != names_.end()) names_.erase(at);
}

std::vector<std::string> NameIndex::Matching(std::string_view part) const {
  auto [from, to] = names_.equal_range(WithoutTrailingDot(part));
  // The few entries that differ only in case, ordered by the resolver's one rule.
  return MatchingEntries(std::vector<std::string>(from, to), part);
}

}  // namespace dos
