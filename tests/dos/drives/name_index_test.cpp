// SPDX-License-Identifier: GPL-3.0-or-later
// The index of a directory's names answers as the resolver's rule does over the whole listing,
// through any run of creates and removals, and keeps apart entries that share a name.
#include "dos/drives/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "dos/drives/name_match.h"

namespace dostest {
namespace {

TEST(NameIndex, AnswersAsTheListingWouldThroughCreatesAndRemovals) {
  // Few names, in many case variants, so that they collide and come back often.
  const std::vector<std::string> stems = {"a.dir", "b", "cat.dir", "\xe9t\xe9", "x.", "a.di"};
  std::mt19937 random(19);
  auto variant = [&](const std::string& stem) {
    std::string name = stem;
    for (char& c : name) {
      if (c >= 'a' && c <= 'z' && random() % 2 == 0) c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
  };
  dos::NameIndex index(std::vector<std::string>{"A.DIR", "b"});
  std::set<std::string> listing = {"A.DIR", "b"};
  for (int step = 0; step < 20000; ++step) {
    const std::string name = variant(stems[random() % stems.size()]);
    if (random() % 3 == 0) {
      index.Erase(name);
      listing.erase(name);
    } else {
      index.Insert(name);
      listing.insert(name);
    }
    const std::string part = variant(stems[random() % stems.size()]);
    const std::vector<std::string> all(listing.begin(), listing.end());
    ASSERT_EQ(index.Matching(part), dos::MatchingEntries(all, part)) << "step " << step;
  }
}

TEST(NameIndex, EntriesOfOneNameKeepTheirOwnTags) {
  dos::NameIndex index;
  index.Insert("FOO", 7);
  index.Insert("FOO", 2);
  index.Insert("FOO", 7);  // known already
  index.Insert("foo", 3);
  EXPECT_EQ(index.TagsOf("FOO"), (std::vector<uint32_t>{2, 7}));
  EXPECT_EQ(index.TagsOf("foo"), (std::vector<uint32_t>{3}));
  EXPECT_EQ(index.Matching("Foo"), (std::vector<std::string>{"FOO", "FOO", "foo"}));
  index.Erase("FOO");
  EXPECT_TRUE(index.TagsOf("FOO").empty());
  EXPECT_EQ(index.Matching("FOO"), (std::vector<std::string>{"foo"}));
}

}  // namespace
}  // namespace dostest
