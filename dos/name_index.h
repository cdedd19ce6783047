#pragma once
// The names of one directory, found by their folded form: what a part matches is found without
// going through every entry. Any kind of drive may keep one per directory it has listed; the
// drive keeps it true to its directory. Each name carries a tag of the drive's choosing (an
// image drive's position of the entry in its listing).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dos/name_match.h"

namespace dos {

class NameIndex {
 public:
  NameIndex() = default;
  explicit NameIndex(const std::vector<std::string>& names);

  // An entry of that name (and tag) now exists; nothing changes when it was known.
  void Insert(std::string_view name, uint32_t tag = 0);
  // Every entry of that name is gone.
  void Erase(std::string_view name);

  // What MatchingEntries gives for the whole directory: the entries the part matches, the
  // preferred first.
  std::vector<std::string> Matching(std::string_view part) const;
  // The tags of the entries of exactly that name, in increasing order.
  std::vector<uint32_t> TagsOf(std::string_view name) const;

 private:
  struct Entry {
    std::string name;
    uint32_t tag;
  };
  // Hashed and compared by the folded name; a transparent lookup takes a string_view.
  static std::string_view NameOf(std::string_view name) { return name; }
  static std::string_view NameOf(const Entry& e) { return e.name; }
  struct Hash {
    using is_transparent = void;
    template <typename T>
    size_t operator()(const T& x) const {
      return FoldedHash()(NameOf(x));
    }
  };
  struct Equal {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return SameIgnoringAsciiCase(NameOf(a), NameOf(b));
    }
  };

  std::unordered_multiset<Entry, Hash, Equal> entries_;
};

}  // namespace dos
