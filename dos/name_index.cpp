#include "dos/name_index.h"

#include <algorithm>

#include "dos/name_resolver.h"

namespace dos {

NameIndex::NameIndex(const std::vector<std::string>& names) {
  entries_.reserve(names.size());
  for (const std::string& name : names) Insert(name);
}

void NameIndex::Insert(std::string_view name, uint32_t tag) {
  auto [from, to] = entries_.equal_range(name);
  for (; from != to; ++from) {
    if (from->name == name && from->tag == tag) return;
  }
  entries_.insert(Entry{std::string(name), tag});
}

void NameIndex::Erase(std::string_view name) {
  auto [from, to] = entries_.equal_range(name);
  while (from != to) from = from->name == name ? entries_.erase(from) : std::next(from);
}

std::vector<std::string> NameIndex::Matching(std::string_view part) const {
  auto [from, to] = entries_.equal_range(WithoutTrailingDot(part));
  // The few entries that differ only in case, ordered by the resolver's one rule.
  std::vector<std::string> names;
  for (; from != to; ++from) names.push_back(from->name);
  return MatchingEntries(names, part);
}

std::vector<uint32_t> NameIndex::TagsOf(std::string_view name) const {
  std::vector<uint32_t> tags;
  auto [from, to] = entries_.equal_range(name);
  for (; from != to; ++from) {
    if (from->name == name) tags.push_back(from->tag);
  }
  std::sort(tags.begin(), tags.end());
  return tags;
}

}  // namespace dos
