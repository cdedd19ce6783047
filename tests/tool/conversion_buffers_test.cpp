// SPDX-License-Identifier: GPL-3.0-or-later
// Entries are converted the same wherever the 128-byte buffers of the catalogue and of its copy
// cut them: in the number, the separator, the text, between CR and LF, or right at a line end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/disc_images.h"
#include "support/temp_dir.h"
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
  bool devicesRefused = false;  // the host would make no character device: nothing was run
};

// One run with the buffer-to-buffer conversion on or off; everything it shows is kept. The
// copies named in `devices` are character devices that take everything (the host's null).
Observed RunWith(bool wholeEntries, const tool_test::Files& medium,
                 const std::optional<std::string>& answers,
                 const std::function<void(dos::MachineConfig&)>& configure,
                 const std::vector<std::string>& devices = {}, bool traced = true) {
  Workspace w;
  w.InCurrent({{"malvorin.dat", "5\r\n7\r\n"}});
  w.OnMedium(medium);
  for (const std::string& name : devices) {
    if (mknod((w.Current() / name).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
      Observed refused;
      refused.devicesRefused = true;
      return refused;
    }
  }
  const std::string trace = (w.Current().parent_path() / "trace").string();
  tool::WholeEntriesOn = tool::ListedNamesOn = wholeEntries;
  Observed r;
  r.outcome = w.Run(" E", answers, [&](dos::MachineConfig& c) {
    if (traced) c.tracePath = trace;
    if (configure) configure(c);
  });
  tool::WholeEntriesOn = tool::ListedNamesOn = true;
  r.copies = w.Copies();
  if (traced) r.trace = support::ReadHostFile(trace);
  return r;
}

Observed RunWith(bool wholeEntries, const std::string& catalogue,
                 const std::optional<std::string>& answers,
                 const std::function<void(dos::MachineConfig&)>& configure) {
  return RunWith(wholeEntries,
                 {{"DIR", "A.DIR\r\nB.DIR\r\n"}, {"A.DIR", catalogue}, {"B.DIR", "1 \\B\r\n"}},
                 answers, configure);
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

namespace {

// Whole entries that fill a catalogue up to `length` bytes: a line of at least 5.
std::string Filler(size_t length) {
  std::string lines;
  for (; length >= 50; length -= 40) lines += "1 \\" + std::string(35, 'F') + "\r\n";
  return lines + "1 \\" + std::string(length - 5, 'F') + "\r\n";
}

// An entry, and the byte of it that is put at a chosen place around the end of a buffer.
struct Probe {
  std::string entry;
  size_t mark;
};

// Puts the probe after whole entries so that its marked byte is the byte `offset` after the
// end of one of the source's 128-byte buffers (-1: the buffer's last byte).
void PutAtBufferEnd(std::string& catalogue, const Probe& probe, int offset) {
  size_t end = 128;
  while (end + offset < catalogue.size() + 5 + probe.mark) end += 128;
  catalogue += Filler(end + offset - probe.mark - catalogue.size()) + probe.entry;
}

std::string Text(size_t length) {
  std::string text = "\\";
  for (size_t i = 1; i < length; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

// Every kind of entry ending, or cut, at every place around the end of the source's buffer:
// the line ends of every kind, the number's digits, sign and separator, texts of 79, 80 and
// more characters, and the Ctrl-Z that ends the data, after a line end or within a text that
// the refill cuts. The first catalogue holds every entry that the data goes on after; each
// Ctrl-Z has a catalogue of its own, with entries after it that the statements never read.
std::vector<std::string> BoundaryCatalogues() {
  const std::vector<Probe> entries = {
      {"12 \\TEXT\r\n", 8},
      {"12 \\TEXT\n", 8},
      {"12 \\TEXT\r", 8},
      {"12 \\TEXT\r\n\n", 9},
      {"123456 \\NUMBER\r\n", 0},
      {"-42\t \\SIGN\r\n", 0},
      {"+0077  \\WRITTEN\r\n", 0},
      {"5 \\EXEMPT\r\n", 0},
      {"2147483647 \\LARGEST\r\n", 0},
      {"12 \t \\SEPARATOR\r\n", 2},
      {"12 " + Text(79) + "\r\n", 3 + 78},
      {"12 " + Text(80) + "\r\n", 3 + 79},
      {"12 " + Text(81) + "\r\n", 3 + 79},
      {"12 " + Text(100) + "\r\n", 3 + 79},
  };
  const std::vector<Probe> ends = {
      {"12 \\TEXT\x1A", 8},
      {"12 \\TEXT\r\n\x1A", 10},
      {"12 " + Text(61) + "\x1A", 3 + 61},
      {"12 " + Text(80) + "\x1A", 3 + 80},
  };
  std::vector<std::string> catalogues = {"3 \\FIRST\r\n"};
  for (int offset = -8; offset <= 3; ++offset) {
    for (const Probe& probe : entries) PutAtBufferEnd(catalogues[0], probe, offset);
    for (const Probe& probe : ends) {
      std::string ended = "3 \\FIRST\r\n";
      PutAtBufferEnd(ended, probe, offset);
      catalogues.push_back(ended + "7 \\UNREAD\r\n" + Filler(200));
    }
  }
  catalogues[0] += "7 \\AFTER\r\n";
  return catalogues;
}

tool_test::Files Medium(const std::string& catalogue) {
  return {{"DIR", "A.DIR\r\n"}, {"A.DIR", catalogue}};
}

// With nothing failing, and with each read or each write of the run failing in turn.
void ExpectSameWhateverFails(uint8_t function) {
  const std::vector<std::string> catalogues = BoundaryCatalogues();
  for (size_t i = 0; i < catalogues.size(); ++i) {
    const std::string& catalogue = catalogues[i];
    const std::string which = "catalogue " + std::to_string(i);
    const Observed plain = RunWith(false, Medium(catalogue), std::nullopt, {});
    ASSERT_EQ(plain.outcome.status, 0) << which << ": " << plain.outcome.err;
    ExpectSame(RunWith(true, Medium(catalogue), std::nullopt, {}), plain, which);
    const size_t calls = tool_test::Count(plain.trace, function == 0x3F ? "\n3F00" : "\n4000");
    for (unsigned nth = 1; nth <= calls; ++nth) {
      auto fail = [&](dos::MachineConfig& c) { c.failures.push_back({function, {}, nth, 29}); };
      ExpectSame(RunWith(true, Medium(catalogue), std::nullopt, fail),
                 RunWith(false, Medium(catalogue), std::nullopt, fail),
                 which + ", call " + std::to_string(nth));
    }
  }
}

TEST(ConversionBoundaries, ReadsFailingAroundEveryBufferEnd) {
  ExpectSameWhateverFails(0x3F);
}

TEST(ConversionBoundaries, WritesFailingAroundEveryBufferEnd) {
  ExpectSameWhateverFails(0x40);
}

// A copy that is a character device gets each line at its line end, in a DOS call of its own.
TEST(ConversionBoundaries, CopiesToADeviceGetEachLineAtItsEnd) {
  tool_test::Files medium{{"DIR", ""}};
  std::vector<std::string> devices;
  for (const std::string& catalogue : BoundaryCatalogues()) {
    const std::string name = "C" + std::to_string(devices.size()) + ".DIR";
    medium["DIR"] += name + "\r\n";
    medium[name] = catalogue;
    devices.push_back(name);
  }
  const Observed plain = RunWith(false, medium, std::nullopt, {}, devices);
  if (plain.devicesRefused) GTEST_SKIP() << "no character device can be made here (mknod)";
  ASSERT_EQ(plain.outcome.status, 0) << plain.outcome.err;
  ASSERT_GT(tool_test::Count(plain.trace, "\n4000"), 500u);
  ExpectSame(RunWith(true, medium, std::nullopt, {}, devices), plain, "devices");
}

}  // namespace

namespace {

// Catalogues of mostly common entries, large enough that the conversion goes on past many ends
// of the host's read-ahead and write-behind and past the steps of the space held for the copy,
// where no trace is written: runs of entries are then converted between the host's buffers, and
// they must still be the statements' runs, call for call. Exempt numbers, and one entry in
// `uncommon` (none for 0) that is not common.
std::string CommonCatalogue(uint32_t seed, size_t bytes, uint32_t uncommon = 40) {
  static const char* const kUncommon[] = {"-42 \\NEGATIVE\r\n",
                                          "+7 \\PLUS\r\n",
                                          "007 \\ZEROS\r\n",
                                          "12 \\LF\n",
                                          "12 \\CR\r",
                                          "12 \\LFS\r\n\n",
                                          " 12 \\BLANK\r\n",
                                          "1234567890 \\LONG\r\n",
                                          "-0 \\MINUS ZERO\r\n",
                                          "05 \\EXEMPT\r\n",
                                          "+0 \\PLUS ZERO\r\n",
                                          "+123456789 \\NINE\r\n",
                                          "-987654321 \\NINE\r\n",
                                          "000000042 \\NINE\r\n"};
  static const char* const kSeparators[] = {" ", "\t", "  ", " \t"};
  Seeded r{seed};
  std::string c;
  while (c.size() < bytes) {
    if (uncommon != 0 && r.Next(uncommon) == 0) {
      c += kUncommon[r.Next(std::size(kUncommon))];
      continue;
    }
    const uint32_t n = r.Next(10) == 0 ? r.Next(72) : r.Next(100000);
    const uint32_t length = 1 + r.Next(r.Next(8) == 0 ? 120 : 60);
    std::string text = "\\";
    for (uint32_t k = 1; k < length; ++k)
      text += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\\._"[r.Next(39)];
    c += std::to_string(n) + kSeparators[r.Next(4)] + text + "\r\n";
  }
  return c;
}

tool_test::Files WindowMedium(const std::string& catalogue) {
  return {{"DIR", "A.DIR\r\nB.DIR\r\n"}, {"A.DIR", catalogue}, {"B.DIR", "1 \\B\r\n"}};
}

Observed RunUntraced(bool wholeEntries, const std::string& catalogue,
                     const std::function<void(dos::MachineConfig&)>& configure = {}) {
  return RunWith(wholeEntries, WindowMedium(catalogue), std::nullopt, configure, {}, false);
}

// The calls of a run: the first few, every 131st, and those around each end of a 64 KiB
// read-ahead or write-behind and around the first page.
std::vector<unsigned> CallsToStopAt(unsigned calls) {
  std::vector<unsigned> nths = {1, 2, 3, 31, 32, 33};
  for (unsigned nth = 64; nth < calls; nth += 131) nths.push_back(nth);
  for (unsigned end = 512; end < calls + 2; end += 512) {
    for (unsigned nth = end - 2; nth <= end + 2; ++nth) nths.push_back(nth);
  }
  nths.push_back(calls);
  return nths;
}

TEST(ConversionWindows, CopiesAreThoseOfTheStatements) {
  // Shifted by a few bytes at a time, so that the buffers' ends fall elsewhere in the entries.
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const std::string catalogue = std::string(seed * 7, ' ') + "1 \\FIRST\r\n" +
                                  CommonCatalogue(seed, seed == 1 ? 1200000 : 150000) + "\x1A";
    const Observed plain = RunUntraced(false, catalogue);
    ASSERT_EQ(plain.outcome.status, 0) << plain.outcome.err;
    ASSERT_GT(plain.copies.at("A.DIR").size(), catalogue.size());
    ExpectSame(RunUntraced(true, catalogue), plain, "seed " + std::to_string(seed));
  }
}

// A --fail rule's call, or a stop signal come just before a call, at every call of interest
// of each function: the runs of entries stop just before it, and the run goes on (or ends) as
// the statements' does.
TEST(ConversionWindows, RunsStopAtTheCallThatFailsOrASignalEnds) {
  const std::string catalogue = "1 \\FIRST\r\n" + CommonCatalogue(11, 200000);
  const Observed traced = RunWith(false, WindowMedium(catalogue), std::nullopt, {});
  for (uint8_t function : {0x3F, 0x40}) {
    const auto calls = static_cast<unsigned>(
        tool_test::Count(traced.trace, function == 0x3F ? "\n3F00" : "\n4000"));
    ASSERT_GT(calls, 1500u);
    for (unsigned nth : CallsToStopAt(calls)) {
      for (int signal : {0, SIGTERM}) {
        auto rule = [&](dos::MachineConfig& c) {
          c.failures.push_back({function, {}, nth, 29, signal});
        };
        const std::string what = "function " + std::to_string(function) + " call " +
                                 std::to_string(nth) + " signal " + std::to_string(signal);
        const Observed plain = RunUntraced(false, catalogue, rule);
        if (signal != 0) {
          ASSERT_EQ(plain.outcome.status, 128 + signal) << what;
        }
        ExpectSame(RunUntraced(true, catalogue, rule), plain, what);
      }
    }
  }
}

// From an image, whose files hold bytes ahead a piece at a time: the runs are the statements'
// too, with nothing failing and with each read of interest failing.
TEST(ConversionWindows, RunsFromAnImageAreThoseOfTheStatements) {
  if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
  image_test::TempFolder tree, images;
  const std::string catalogue = "1 \\FIRST\r\n" + CommonCatalogue(13, 300000);
  for (const auto& [name, bytes] : WindowMedium(catalogue))
    support::WriteHostFile(std::filesystem::path(tree.Path()) / name, bytes);
  const std::string image = images.Path() + "/cat.iso";
  ASSERT_TRUE(image_test::BuildImage(tree.Path(), image_test::ImageKind::kRockRidge, image));
  auto run = [&](bool wholeEntries, const std::function<void(dos::MachineConfig&)>& rule) {
    return RunWith(
        wholeEntries, {}, std::nullopt,
        [&](dos::MachineConfig& c) {
          c.drives['E'] = image;
          if (rule) rule(c);
        },
        {}, false);
  };
  const Observed plain = run(false, {});
  ASSERT_EQ(plain.outcome.status, 0) << plain.outcome.err;
  ASSERT_GT(plain.copies.at("A.DIR").size(), catalogue.size());
  ExpectSame(run(true, {}), plain, "nothing failing");
  for (unsigned nth : CallsToStopAt(static_cast<unsigned>(catalogue.size() / 128))) {
    auto rule = [&](dos::MachineConfig& c) { c.failures.push_back({0x3F, {}, nth, 30}); };
    ExpectSame(run(true, rule), run(false, rule), "read " + std::to_string(nth));
  }
}

// A number too large for the integer reader, among common entries: the run ends with the
// statements' report, the copy holding what they had written, wherever the number falls.
TEST(ConversionWindows, ANumberTooLargeEndsTheRunWhereTheStatementsDo) {
  for (const size_t before : {size_t{70000}, size_t{70001}, size_t{140003}}) {
    const std::string catalogue = "1 \\FIRST\r\n" + CommonCatalogue(14, before, 0) +
                                  "9999999999 \\TOO LARGE\r\n" + CommonCatalogue(15, 20000, 0);
    const Observed plain = RunUntraced(false, catalogue);
    ASSERT_NE(plain.outcome.status, 0) << before;
    ExpectSame(RunUntraced(true, catalogue), plain, "before " + std::to_string(before));
  }
}

// A disc that fills at a byte inside a run of entries: the copy keeps what fits, the report
// comes at the same call. No uncommon entry cuts the runs short of the full disc.
TEST(ConversionWindows, ADiscThatFillsStopsTheRunAtTheWriteThatDoesNotFit) {
  const std::string catalogue = "1 \\FIRST\r\n" + CommonCatalogue(12, 200000, 0);
  for (uint64_t free = 5; free < 230000; free += 9973) {
    auto full = [&](dos::MachineConfig& c) { c.freeBytes['C'] = free; };
    ExpectSame(RunUntraced(true, catalogue, full), RunUntraced(false, catalogue, full),
               "free " + std::to_string(free));
  }
}

}  // namespace

namespace {

// The list file DIR is read a record at a time by the program, its names taken a buffer's
// run at a time where nothing can tell: wherever the 128-byte buffer cuts a name or its
// separator, whatever ends the list, and whichever read fails, the run is that of the
// statements alone.

// Catalogue names of 8.3 characters or fewer, n bytes in all with their line ends (n >= 7).
std::string ListedFiller(size_t n) {
  std::string names;
  for (; n > 15; n -= 9) names += "FFF.DIR\r\n";
  return names + std::string(n - 6, 'F') + ".DIR\r\n";
}

// Every catalogue that a list below names, one line each (!BANG.DIR starts with the character
// right above the blank); FFFFFFFF.DIR and LONGNAME.DIR stand
// for the longer names that are cut to them.
tool_test::Files ListedMedium(const std::string& list) {
  tool_test::Files medium{{"DIR", list}};
  for (const char* name :
       {"F.DIR", "FF.DIR", "FFF.DIR", "FFFF.DIR", "FFFFF.DIR", "FFFFFF.DIR", "FFFFFFF.DIR",
        "FFFFFFFF.DIR", "PROBE123.DIR", "LAST.DIR", "LONGNAME.DIR", "NEVER.DIR", "!BANG.DIR"}) {
    medium[name] = std::string("1 \\") + name + "\r\n";
  }
  return medium;
}

// Lists whose names, separators and ends fall at every place around the end of a buffer.
std::vector<std::string> ListsAroundBufferEnds() {
  static const char* const kProbes[] = {
      "PROBE123.DIR\r\n",    "PROBE123.DIR\r",   "PROBE123.DIR\n",
      "PROBE123.DIR \t\r\n", "PROBE123.DIR\x1A", "LONGNAMEXYZ.DIR\r\n",
      "probe123.dir\r\n",    "PROBE123.DIR",     "PROBE123.DIR \r\n!BANG.DIR\r\n"};
  std::vector<std::string> lists;
  for (int offset = -16; offset <= 2; ++offset) {
    for (const char* probe : kProbes) {
      std::string list = ListedFiller(static_cast<size_t>(128 + offset));
      list += probe;
      // The end of the list: a name that is no catalogue's, a name that would be read after
      // it, and a list that ends right after the probe, at the buffer's end or before it.
      if (std::string(probe).back() != 'R') list += "LAST.DIR\r\nREADME.TXT\r\nNEVER.DIR\r\n";
      lists.push_back(list);
    }
  }
  // A name longer than the strings hold, across the end of a buffer; and a blank in a name.
  lists.push_back(ListedFiller(100) + std::string(90, 'G') + ".DIR\r\nLAST.DIR\r\n");
  lists.push_back(ListedFiller(120) + "PRO BE.DIR\r\nLAST.DIR\r\n");
  return lists;
}

TEST(ListedNames, ReadAsTheStatementsReadThem) {
  const std::vector<std::string> lists = ListsAroundBufferEnds();
  for (size_t i = 0; i < lists.size(); ++i) {
    const Observed plain = RunWith(false, ListedMedium(lists[i]), std::nullopt, {});
    ASSERT_GE(plain.copies.size(), 2u) << "list " << i;
    ExpectSame(RunWith(true, ListedMedium(lists[i]), std::nullopt, {}), plain,
               "list " + std::to_string(i));
  }
}

// Each read of a run failing in turn, the list's refills among them.
TEST(ListedNames, EveryReadFailingInTurn) {
  const std::string list = ListedFiller(250) + "PROBE123.DIR\r" + ListedFiller(120) +
                           "LONGNAMEXYZ.DIR\n" + ListedFiller(60) + "LAST.DIR";
  const Observed plain = RunWith(false, ListedMedium(list), std::nullopt, {});
  const auto reads = static_cast<unsigned>(tool_test::Count(plain.trace, "\n3F00"));
  ASSERT_GT(reads, 100u);
  for (unsigned nth = 1; nth <= reads + 1; ++nth) {
    auto fail = [&](dos::MachineConfig& c) { c.failures.push_back({0x3F, {}, nth, 30}); };
    ExpectSame(RunWith(true, ListedMedium(list), std::nullopt, fail),
               RunWith(false, ListedMedium(list), std::nullopt, fail),
               "read " + std::to_string(nth));
  }
}

}  // namespace
