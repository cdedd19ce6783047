// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/drives/name_index.h"

#include <algorithm>

#include "dos/drives/name_match.h"

namespace dos {

NameIndex::NameIndex(const std::vector<std::string>& names, const CodePage& codePage)
    : codePage_(&codePage) {
  size_t bytes = 0;
  for (const std::string& name : names) bytes += name.size();
  Reserve(names.size(), bytes * 2);
  for (const std::string& name : names) Insert(name);
}

void NameIndex::Reserve(size_t names, size_t bytes) {
  if ((used_ + names) * 2 > slots_.size()) Rebuild((live_ + names) * 2);
  names_.reserve(names_.size() + bytes);
  entries_.reserve(entries_.size() + names);
}

template <typename Seen>
void NameIndex::ForEachFolded(std::string_view folded, bool bytes, Seen seen) const {
  ForEachFolded(folded, FoldedHash(folded), bytes, seen);
}

template <typename Seen>
void NameIndex::ForEachFolded(std::string_view folded, uint32_t hash, bool bytes, Seen seen) const {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask; slots_[i] != kFree; i = (i + 1) & mask) {
    if (slots_[i] == kErased) continue;
    const Entry& e = entries_[slots_[i] - 1];
    if (e.hash == hash && e.bytes == bytes && FoldedOf(e) == folded) seen(i);
  }
}

template <typename Seen>
void NameIndex::ForEachNamed(std::string_view name, Seen seen) const {
  const std::optional<NameKey> key = KeyOfHostName(*codePage_, name);
  if (!key) return;
  ForEachFolded(key->folded, key->bytes, [&](size_t i) {
    if (NameOf(entries_[slots_[i] - 1]) == name) seen(i);
  });
}

// Lays the live entries out anew, their names packed, in a table of at least `slots` slots.
void NameIndex::Rebuild(size_t slots) {
  size_t size = 16;
  while (size < slots) size *= 2;
  std::string names;
  std::vector<Entry> entries;
  names.reserve(names_.size());
  entries.reserve(live_);
  std::vector<uint32_t> table(size, kFree);
  for (const uint32_t slot : slots_) {
    if (slot == kFree || slot == kErased) continue;
    Entry e = entries_[slot - 1];
    const std::string_view name = NameOf(e);
    const std::string_view folded = FoldedOf(e);
    e.at = static_cast<uint32_t>(names.size());
    names.append(name);
    if (!e.foldedIsName) names.append(folded);
    entries.push_back(e);
    size_t i = e.hash & (size - 1);
    while (table[i] != kFree) i = (i + 1) & (size - 1);
    table[i] = static_cast<uint32_t>(entries.size());
  }
  lastMatched_.clear();
  names_ = std::move(names);
  entries_ = std::move(entries);
  slots_ = std::move(table);
  used_ = live_ = entries_.size();
}

void NameIndex::Insert(std::string_view name, uint32_t tag) {
  // A directory's index is told of the layer's own create at once and again by the create's
  // event, before any other change: the name inserted last is known without a look.
  if (lastInserted_ && tag == lastInsertedTag_ && name == lastInsertedName_) return;
  // Longer than any host name may be; DOS has no name for it.
  if (name.size() > 0xFFFF) return;
  const std::optional<NameKey> key = KeyOfHostName(*codePage_, name);
  if (!key) return;
  lastInserted_ = true;
  lastInsertedName_.assign(name);
  lastInsertedTag_ = tag;
  const uint32_t hash = FoldedHash(key->folded);
  bool known = false;
  ForEachFolded(key->folded, hash, key->bytes, [&](size_t i) {
    const Entry& e = entries_[slots_[i] - 1];
    known = known || (NameOf(e) == name && e.tag == tag);
  });
  if (known) return;
  // At most half the slots in use, counting the erased, so that every search ends soon.
  if ((used_ + 1) * 2 > slots_.size()) Rebuild((live_ + 1) * 4);
  const bool foldedIsName = key->folded == name;
  entries_.push_back({static_cast<uint32_t>(names_.size()), static_cast<uint16_t>(name.size()),
                      static_cast<uint16_t>(key->folded.size()), hash, tag, key->bytes,
                      foldedIsName});
  names_.append(name);
  if (!foldedIsName) names_.append(key->folded);
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i] != kFree) i = (i + 1) & mask;
  slots_[i] = static_cast<uint32_t>(entries_.size());
  ++used_;
  ++live_;
  lastMatched_.clear();
}

void NameIndex::Erase(std::string_view name) {
  lastMatched_.clear();
  lastInserted_ = false;
  ForEachNamed(name, [&](size_t i) {
    slots_[i] = kErased;
    --live_;
  });
}

std::vector<std::string> NameIndex::Matching(std::string_view part) const {
  const std::string_view wanted = WithoutTrailingDot(part);
  // The few entries that differ only in case, ordered by the resolver's one rule.
  std::vector<std::string> names;
  lastMatched_.clear();
  const auto found = [&](size_t i) {
    lastMatched_.push_back(slots_[i] - 1);
    names.emplace_back(NameOf(entries_[slots_[i] - 1]));
  };
  ForEachFolded(codePage_->Upper(wanted), false, found);
  // A name read by its bytes has one of 128-255 among them.
  if (!IsAscii(wanted)) ForEachFolded(UpperAscii(wanted), true, found);
  // One entry or none, as most often: nothing to order.
  if (names.size() < 2) return names;
  return MatchingEntries(names, part, *codePage_);
}

std::vector<uint32_t> NameIndex::TagsOf(std::string_view name) const {
  std::vector<uint32_t> tags;
  ForEachTagOf(name, [&](uint32_t tag) { tags.push_back(tag); });
  std::sort(tags.begin(), tags.end());
  return tags;
}

void NameIndex::ForEachTagOf(std::string_view name, void* seen,
                             void (*call)(void*, uint32_t)) const {
  bool any = false;
  for (const uint32_t e : lastMatched_) {
    if (NameOf(entries_[e]) == name) {
      call(seen, entries_[e].tag);
      any = true;
    }
  }
  if (!any) ForEachNamed(name, [&](size_t i) { call(seen, entries_[slots_[i] - 1].tag); });
}

}  // namespace dos
