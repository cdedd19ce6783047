#pragma once
// The names of one directory, found by their folded form: what a part matches is found without
// going through every entry. Any kind of drive may keep one per directory it has listed; the
// drive keeps it true to its directory.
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

  // An entry of that name now exists (nothing changes when it was known).
  void Insert(std::string_view name);
  // The entry of that name is gone.
  void Erase(std::string_view name);
  bool Has(std::string_view name) const { return Exact(name) != names_.end(); }

  // What MatchingEntries gives for the whole directory: the entries the part matches, the
  // preferred first.
  std::vector<std::string> Matching(std::string_view part) const;

 private:
  // Hashed and compared by the folded name; a transparent lookup takes a string_view.
  struct Hash : FoldedHash {
    using is_transparent = void;
  };
  struct Equal : FoldedEqual {
    using is_transparent = void;
  };
  using Names = std::unordered_multiset<std::string, Hash, Equal>;
  Names::const_iterator Exact(std::string_view name) const;

  Names names_;
};

}  // namespace dos
