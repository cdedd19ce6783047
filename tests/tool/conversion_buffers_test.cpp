// Entries are converted the same wherever the 128-byte buffers of the catalogue and of its copy
// cut them: in the number, the separator, the text, between CR and LF, or right at a line end.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tool_run.h"

namespace {

using tool_test::Workspace;

// A small seeded generator, so that the catalogue is the same in every run.
struct Seeded {
  uint32_t state;
  uint32_t Next(uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  }
};

struct Catalogue {
  std::string source;
  std::string copy;
};

// Entries of every shape the conversion meets in well-formed catalogues, with the copy that
// the rules give for them: the number without sign or leading zeros, TAB, E: unless exempt (5
// and 7 are), the first 80 characters of the text, CR LF.
Catalogue MakeCatalogue(uint32_t seed, int entries, uint32_t longestText = 70) {
  static const char* const kSeparators[] = {" ", "\t", "  ", " \t ", "\t\t"};
  static const char* const kLineEnds[] = {"\r\n", "\r\n", "\n", "\r", "\r\n\n"};
  Seeded r{seed};
  Catalogue c;
  for (int i = 0; i < entries; ++i) {
    const int32_t n = r.Next(5) == 0   ? -static_cast<int32_t>(r.Next(100))
                      : r.Next(8) == 0 ? 5 + 2 * r.Next(2)
                                       : r.Next(100000);
    std::string number = std::to_string(n);
    if (n > 0 && r.Next(6) == 0) number = (r.Next(2) == 0 ? "+" : "00") + number;
    std::string text;
    const uint32_t length = 1 + r.Next(r.Next(10) == 0 ? 130 : longestText);
    for (uint32_t k = 0; k < length; ++k) {
      text += k == 0 ? '\\' : "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\\._- \t"[r.Next(42)];
    }
    c.source +=
        (r.Next(4) == 0 ? " " : "") + number + kSeparators[r.Next(5)] + text + kLineEnds[r.Next(5)];
    c.copy +=
        std::to_string(n) + "\t" + (n == 5 || n == 7 ? "" : "E:") + text.substr(0, 80) + "\r\n";
  }
  return c;
}

TEST(ConversionBuffers, EveryCutOfTheBuffersGivesTheSameCopy) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    const Catalogue c = MakeCatalogue(seed, 300);
    Workspace w;
    w.InCurrent({{"malvorin.dat", "5\r\n7\r\n"}});
    w.OnMedium({{"DIR", "A.DIR\r\n"}, {"A.DIR", c.source + "\x1A"}});
    const tool_test::Outcome o = w.Run(" E");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const tool_test::Files copies = w.Copies();
    ASSERT_EQ(copies.count("A.DIR"), 1u);
    // The first difference, rather than two long texts.
    const std::string& got = copies.at("A.DIR");
    size_t at = 0;
    while (at < got.size() && at < c.copy.size() && got[at] == c.copy[at]) ++at;
    EXPECT_EQ(got.size(), c.copy.size()) << "seed " << seed;
    EXPECT_EQ(at, c.copy.size()) << "seed " << seed << ", first difference at byte " << at;
  }
}

}  // namespace

namespace {

struct Observed {
  tool_test::Outcome outcome;
  tool_test::Files copies;
  std::string trace;
};

// One run with the buffer-to-buffer conversion on or off; everything it shows is kept.
Observed RunWith(bool wholeEntries, const std::string& catalogue,
                 const std::optional<std::string>& answers,
                 const std::function<void(dos::MachineConfig&)>& configure) {
  Workspace w;
  w.InCurrent({{"malvorin.dat", "5\r\n7\r\n"}});
  w.OnMedium({{"DIR", "A.DIR\r\nB.DIR\r\n"}, {"A.DIR", catalogue}, {"B.DIR", "1 \\B\r\n"}});
  const std::string trace = (w.Current().parent_path() / "trace").string();
  tool::WholeEntriesOn = wholeEntries;
  Observed r;
  r.outcome = w.Run(" E", answers, [&](dos::MachineConfig& c) {
    c.tracePath = trace;
    if (configure) configure(c);
  });
  tool::WholeEntriesOn = true;
  r.copies = w.Copies();
  r.trace = tool_test::ReadHost(trace);
  return r;
}

void ExpectSame(const Observed& fast, const Observed& plain, const std::string& what) {
  EXPECT_EQ(fast.outcome.status, plain.outcome.status) << what;
  EXPECT_EQ(fast.outcome.out, plain.outcome.out) << what;
  EXPECT_EQ(fast.outcome.err, plain.outcome.err) << what;
  EXPECT_EQ(fast.copies, plain.copies) << what;
  EXPECT_EQ(fast.trace, plain.trace) << what;
}

// Every read and every write of the catalogue failed in turn, and the disc filled at every
// size: the run, its reports (with their locations), its copies and its DOS calls are those of
// the statements alone. Some entries are malformed, answered with Y on a terminal.
TEST(ConversionBuffers, RunsAreThoseOfTheStatementsAloneWhateverFails) {
  const std::string catalogue = MakeCatalogue(7, 120).source + MakeCatalogue(9, 300, 3).source +
                                "x5 \\BAD\r\n\r\n12\r\n \\NEXT\r\n99999999999 \\BIG\r\n" +
                                MakeCatalogue(8, 40).source + "\r\n";
  for (const std::optional<std::string>& a :
       {std::optional<std::string>(), std::optional<std::string>("YYYYYYYY")}) {
    const Observed plain = RunWith(false, catalogue, a, {});
    ExpectSame(RunWith(true, catalogue, a, {}), plain, "no failure");
    const size_t reads = tool_test::Count(plain.trace, "\n3F00"),
                 writes = tool_test::Count(plain.trace, "\n4000");
    ASSERT_GT(reads, 40u);
    ASSERT_GT(writes, 40u);
    for (uint8_t function : {0x3F, 0x40}) {
      // On the terminal, which is slow to set up, every fifth call.
      for (unsigned nth = 1; nth <= (function == 0x3F ? reads : writes); nth += a ? 5 : 1) {
        auto fail = [&](dos::MachineConfig& c) { c.failures.push_back({function, {}, nth, 29}); };
        ExpectSame(RunWith(true, catalogue, a, fail), RunWith(false, catalogue, a, fail),
                   "function " + std::to_string(function) + " call " + std::to_string(nth));
      }
    }
  }
  for (uint64_t free = 0; free < 9000; free += 61) {
    auto full = [&](dos::MachineConfig& c) { c.freeBytes['C'] = free; };
    ExpectSame(RunWith(true, catalogue, std::nullopt, full),
               RunWith(false, catalogue, std::nullopt, full), "free " + std::to_string(free));
  }
}

}  // namespace
