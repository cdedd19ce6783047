// SPDX-License-Identifier: GPL-3.0-or-later
// The index of a directory's names answers as the resolver's rule does over the whole listing,
// through any run of creates and removals, and keeps apart entries that share a name.
#include "dos/drives/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "dos/drives/name_match.h"

namespace dostest {
namespace {

// Creates and removes names (one in three removed) from an index and from a listing, and after
// each change holds the index's matches of a part to the listing's.
void ChangeAndCompare(const std::vector<std::string>& start, int steps, std::mt19937& random,
                      const std::function<std::string()>& nextName,
                      const std::function<std::string()>& nextPart) {
  dos::NameIndex index(start);
  std::set<std::string> listing(start.begin(), start.end());
  for (int step = 0; step < steps; ++step) {
    const std::string name = nextName();
    if (random() % 3 == 0) {
      index.Erase(name);
      listing.erase(name);
    } else {
      index.Insert(name);
      listing.insert(name);
    }
    const std::string part = nextPart();
    const std::vector<std::string> all(listing.begin(), listing.end());
    ASSERT_EQ(index.Matching(part), dos::MatchingEntries(all, part)) << "step " << step;
  }
}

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
  ChangeAndCompare(
      {"A.DIR", "b"}, 20000, random, [&] { return variant(stems[random() % stems.size()]); },
      [&] { return variant(stems[random() % stems.size()]); });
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

// A name that a match gave is found again among that match's entries, for as long as the index
// stays as it was.
TEST(NameIndex, TagsOfAMatchedNameFollowEveryChange) {
  using Tags = std::vector<uint32_t>;
  dos::NameIndex index;
  index.Insert("FOO", 7);
  index.Insert("foo", 3);
  ASSERT_EQ(index.Matching("FOO").size(), 2u);
  EXPECT_EQ(index.TagsOf("FOO"), Tags{7});
  EXPECT_EQ(index.TagsOf("foo"), Tags{3});
  index.Insert("FOO", 2);
  EXPECT_EQ(index.TagsOf("FOO"), (Tags{2, 7}));
  ASSERT_EQ(index.Matching("foo").size(), 3u);
  index.Erase("foo");
  EXPECT_TRUE(index.TagsOf("foo").empty());
  ASSERT_EQ(index.Matching("foo").size(), 2u);
  index.Reserve(1000, 4000);  // the table laid out anew
  EXPECT_EQ(index.TagsOf("FOO"), (Tags{2, 7}));
}

// A host name in UTF-8 is compared as its characters in the code page, case aside; one that is
// not UTF-8 by its bytes; one with a character the code page lacks not at all.
TEST(NameIndex, MatchesCharactersOfTheCodePageAndOtherNamesByTheirBytes) {
  const dos::CodePage& cp437 = *dos::CodePage::Find(437);
  const dos::CodePage& cp850 = *dos::CodePage::Find(850);
  struct Case {
    std::vector<std::string> entries;
    std::string part;
    const dos::CodePage& codePage;
    std::vector<std::string> matches;
  };
  const std::vector<std::string> maerchen = {"m\xc3\xa4rchen.dir", "M\xc3\x84RCHEN.DIR",
                                             "M\x8eRCHEN.DIR", "m\x84rchen.dir", "MARCHEN.DIR"};
  for (const Case& c : std::vector<Case>{
           // Exact matches (the DOS name is the part) first, then the others, each in byte
           // order; a name that is not UTF-8 matches 128-255 only by the same byte.
           {maerchen,
            "M\x8eRCHEN.DIR",
            cp437,
            {"M\x8eRCHEN.DIR", "M\xc3\x84RCHEN.DIR", "m\xc3\xa4rchen.dir"}},
           {maerchen,
            "m\x84rchen.dir.",
            cp437,
            {"m\x84rchen.dir", "m\xc3\xa4rchen.dir", "M\xc3\x84RCHEN.DIR"}},
           {{"STRASSE",
             "stra\xc3\x9f"
             "e"},
            "STRA\xe1"
            "E",
            cp437,
            {"stra\xc3\x9f"
             "e"}},
           {{"\xe2\x82\xac.DIR"}, "\x80.DIR", cp437, {}},  // € is not in 437...
           {{"\xe2\x82\xac.DIR"}, "\xd5.DIR", *dos::CodePage::Find(858), {"\xe2\x82\xac.DIR"}},
           // 9Bh is ¢ in 437 and ø in 850, whose upper case Ø is there too.
           {{"s\xc3\xb8ren.dir", "s\xc2\xa2ren.dir"}, "S\x9bREN.DIR", cp437, {"s\xc2\xa2ren.dir"}},
           {{"s\xc3\xb8ren.dir", "s\xc2\xa2ren.dir"}, "S\x9bREN.DIR", cp850, {"s\xc3\xb8ren.dir"}},
           {{"S\xc3\x98REN.DIR"}, "s\x9bren.dir", cp850, {"S\xc3\x98REN.DIR"}},
       }) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(dos::MatchingEntries(c.entries, c.part, c.codePage), c.matches);
    EXPECT_EQ(dos::NameIndex(c.entries, c.codePage).Matching(c.part), c.matches);
  }
  EXPECT_EQ(dos::NewFileName("m\x84rchen.dir.", cp437), "M\xc3\x84RCHEN.DIR");
  EXPECT_EQ(dos::NewFileName("s\x9bren", cp850), "S\xc3\x98REN");
}

TEST(NameIndex, AnswersAsTheListingWouldForNamesOfTheCodePage) {
  const std::vector<std::string> hostNames = {
      "m\xc3\xa4rchen.dir", "M\xc3\x84RCHEN.DIR", "M\xc3\xa4rchen.DIR",
      "M\x8eRCHEN.DIR",     "m\x84rchen.dir",     "\xc3\xa9t\xc3\xa9",
      "\xc3\x89T\xc3\x89",  "\xe2\x82\xac",       "\xe9t\xe9"};
  const std::vector<std::string> parts = {"M\x8eRCHEN.DIR", "m\x84rchen.dir", "M\x84RCHEN.DIR.",
                                          "\x82t\x82",      "\x90T\x90",      "\xe9t\xe9"};
  std::mt19937 random(24);
  ChangeAndCompare(
      {}, 5000, random, [&] { return hostNames[random() % hostNames.size()]; },
      [&] { return parts[random() % parts.size()]; });
}

}  // namespace
}  // namespace dostest
