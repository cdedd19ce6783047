// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of one directory, found by their folded form: what a part matches is found without
// going through every entry. Any kind of drive may keep one per directory it has listed; the
// drive keeps it true to its directory. Each name carries a tag of the drive's choosing (an
// image drive's position of the entry in its listing).
//
// Each name is folded once, as it is indexed (name_match.h): a lookup folds only the part. A
// name with no DOS name is not indexed.
//
// A directory of many thousand entries is indexed, so the index is kept small and flat: the
// names and their folded forms lie one after the other in one string (a folded form that is the
// name itself once), and an open-addressed
// table of 32-bit slots finds them; a name erased leaves its bytes until the table is built
// anew.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/code_page.h"

namespace dos {

class NameIndex {
 public:
  explicit NameIndex(const CodePage& codePage = CodePage::Default()) : codePage_(&codePage) {}
  explicit NameIndex(const std::vector<std::string>& names,
                     const CodePage& codePage = CodePage::Default());

  // Room for `names` names that take `bytes` bytes in all with their folded forms (those that
  // differ), so that an index of a known listing is laid out once.
  void Reserve(size_t names, size_t bytes);
  // An entry of that name (and tag) now exists; nothing changes when it was known.
  void Insert(std::string_view name, uint32_t tag = 0);
  // Every entry of that name is gone.
  void Erase(std::string_view name);

  // What MatchingEntries gives for the whole directory: the entries the part matches, the
  // preferred first.
  std::vector<std::string> Matching(std::string_view part) const;
  // The tags of the entries of exactly that name, in increasing order. A name that the last
  // Matching gave is found among its entries without being folded anew.
  std::vector<uint32_t> TagsOf(std::string_view name) const;
  // Calls `seen` with each of those tags, in no order, with no list of them made.
  template <typename Seen>
  void ForEachTagOf(std::string_view name, Seen seen) const {
    ForEachTagOf(name, &seen, [](void* s, uint32_t tag) { (*static_cast<Seen*>(s))(tag); });
  }

 private:
  struct Entry {
    uint32_t at;  // in names_: the name, then its folded form unless that is the name
    uint16_t length;
    uint16_t foldedLength;
    uint32_t hash;  // of the folded form
    uint32_t tag;
    bool bytes;         // read by its bytes (name_match.h)
    bool foldedIsName;  // its folded form is its name, kept once
  };
  void ForEachTagOf(std::string_view name, void* seen, void (*call)(void*, uint32_t)) const;

  static constexpr uint32_t kFree = 0;      // a slot never used
  static constexpr uint32_t kErased = ~0u;  // a slot whose entry was erased
  std::string_view NameOf(const Entry& e) const { return {names_.data() + e.at, e.length}; }
  std::string_view FoldedOf(const Entry& e) const {
    return {names_.data() + e.at + (e.foldedIsName ? 0 : e.length), e.foldedLength};
  }
  // Calls `seen` with the slot of every entry of that folded form, read as text or by bytes.
  template <typename Seen>
  void ForEachFolded(std::string_view folded, bool bytes, Seen seen) const;
  template <typename Seen>
  void ForEachFolded(std::string_view folded, uint32_t hash, bool bytes, Seen seen) const;
  // The same for every entry of the host name `name`.
  template <typename Seen>
  void ForEachNamed(std::string_view name, Seen seen) const;
  void Rebuild(size_t slots);

  const CodePage* codePage_;
  std::string names_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // 1 + the entry's index, kFree or kErased; a power of two long
  size_t used_ = 0;              // slots not free
  size_t live_ = 0;              // entries not erased
  // The entries that the last Matching found, until the index changes. Every entry of a name
  // among them has that name's folded form, so it is among them too.
  mutable std::vector<uint32_t> lastMatched_;
  // The name and tag inserted last, while no erase has come since: an entry of the index.
  bool lastInserted_ = false;
  uint32_t lastInsertedTag_ = 0;
  std::string lastInsertedName_;
};

}  // namespace dos
