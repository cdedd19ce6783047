// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS code page through the command: names in the code page's bytes find the UTF-8 names
// of folders and images, copies are named in UTF-8, names that are not UTF-8 are matched by
// their bytes as ever, and only a terminal that shows UTF-8 gets the code page's characters.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/disc_images.h"
#include "support/pty.h"
#include "support/temp_dir.h"

namespace {

// Runs the command in `dir`/out with drive E at `drive`.
support::CommandOutcome RunIn(const support::TempDir& dir, const std::string& drive,
                              std::vector<std::string> options = {}) {
  options.insert(options.end(), {"--drive", "E=" + drive, "E"});
  return support::RunCatconv(dir.Path("out"), options);
}

// Builds an image of the tree with its names as UTF-8 (xorriso would read them in the locale).
bool BuildUtf8Image(const std::string& tree, const std::string& kind, const std::string& image) {
  return image_test::RunTool({"xorriso", "-report_about", "SORRY", "-charset", "UTF-8", "-outdev",
                              image, "-rockridge", kind == "RockRidge" ? "on" : "off", "-joliet",
                              kind == "Joliet" ? "on" : "off", "-map", tree, "/"});
}

// The list names, in code page 437, a catalogue and catalogues in subdirectories whose host
// names are UTF-8 in the other case: M(Ä)RCHEN.DIR is märchen.dir, (ö)L is ÖL, STRA(ß)E is
// straße, (ü)BER is ÜBER and (É)T(É) été. The copies' subdirectories are in lower case. Names
// copied from a Mac are decomposed, each accented letter a letter and its combining mark:
// they match as the composed ones do, on the collection's drive and on the current one.
TEST(CodePageRuns, NamesOfTheCodePageFindUtf8NamesOnFoldersAndImages) {
  struct Form {
    const char* what;
    std::string a, o, O, u, U, e;  // ä ö Ö ü Ü é
  };
  const Form forms[] = {
      {"composed", "\xc3\xa4", "\xc3\xb6", "\xc3\x96", "\xc3\xbc", "\xc3\x9c", "\xc3\xa9"},
      {"decomposed", "a\xcc\x88", "o\xcc\x88", "O\xcc\x88", "u\xcc\x88", "U\xcc\x88", "e\xcc\x81"},
  };
  for (const Form& f : forms) {
    for (const std::string medium : {"folder", "Joliet", "RockRidge"}) {
      SCOPED_TRACE(medium + " " + f.what);
      if (medium != "folder" && !image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
      support::TempDir dir;
      dir.Write("col/DIR",
                "M\x8eRCHEN.DIR\r\n\x94L\\STRA\xe1"
                "E.DIR\r\n\x81"
                "BER\\\x90T\x90.DIR\r\n");
      dir.Write("col/m" + f.a + "rchen.dir", "1  \\A.TXT\r\n");
      dir.Write("col/" + f.O + "L/stra\xc3\x9f" + "e.dir", "2  \\\x94L\\B.TXT\r\n");
      dir.Write("col/" + f.U + "BER/" + f.e + "t" + f.e + ".dir", "3  \\C.TXT\r\n");
      dir.Write("out/malvorin.dat", "");
      dir.MakeDir("out/" + f.o + "l");
      dir.MakeDir("out/" + f.u + "ber");
      std::string drive = dir.Path("col");
      if (medium != "folder") {
        drive = dir.Path("col.iso");
        ASSERT_TRUE(BuildUtf8Image(dir.Path("col"), medium, drive));
      }
      const support::CommandOutcome r = RunIn(dir, drive);
      EXPECT_EQ(r.status, 0) << r.err;
      // The catalogues' bytes are copied as they are: the ö (94h) of a path stays a byte. New
      // names are composed, as DOS's characters are.
      EXPECT_EQ(r.files, (std::map<std::string, std::string>{
                             {"malvorin.dat", ""},
                             {"M\xc3\x84RCHEN.DIR", "1\tE:\\A.TXT\r\n"},
                             {f.o + "l/STRA\xc3\x9f" + "E.DIR", "2\tE:\\\x94L\\B.TXT\r\n"},
                             {f.u + "ber/\xc3\x89T\xc3\x89.DIR", "3\tE:\\C.TXT\r\n"}}));
    }
  }
}

// Names that are not UTF-8 (a DOS-era copy) are matched by their bytes: 84h (ä) is not 8Eh
// (Ä) there, though the copy is named in UTF-8. A plain ISO 9660 image's names are its
// d-characters, as before. A report names the file with its bytes on a pipe.
TEST(CodePageRuns, NamesNotUtf8AreMatchedByTheirBytes) {
  struct Case {
    std::string medium;
    std::string hostName;
    std::string listed;
    std::string copy;
  };
  for (const Case& c : {Case{"folder", "M\x84RCHEN.DIR", "m\x84rchen.dir", "M\xc3\x84RCHEN.DIR"},
                        Case{"PlainLevel1", "MXRCHEN.DIR", "mxrchen.dir", "MXRCHEN.DIR"}}) {
    SCOPED_TRACE(c.medium);
    if (c.medium != "folder" && !image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
    support::TempDir dir;
    dir.Write("col/DIR", c.listed + "\r\nM\x8eRCHEN.DIR\r\n");
    dir.Write("col/" + c.hostName, "1  \\A.TXT\r\n");
    dir.Write("out/malvorin.dat", "");
    std::string drive = dir.Path("col");
    if (c.medium != "folder") {
      drive = dir.Path("col.iso");
      ASSERT_TRUE(
          image_test::BuildImage(dir.Path("col"), image_test::ImageKind::kPlainLevel1, drive));
    }
    const support::CommandOutcome r = RunIn(dir, drive);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find(" 2 File not found\r\n  from function: 3D Open\r\nE:M\x8eRCHEN.DIR\r\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"malvorin.dat", ""},
                                                           {c.copy, "1\tE:\\A.TXT\r\n"}}));
  }
}

// 9Bh is ¢ in code page 437 and ø in 850: each run finds the catalogue of its own character.
TEST(CodePageRuns, ACodePageByteIsTheCharacterOfTheRunsCodePage) {
  struct Case {
    std::vector<std::string> options;
    std::string copy;
    std::string contents;
  };
  for (const Case& c : {Case{{}, "S\xc2\xa2REN.DIR", "1\tE:\\CENT.TXT\r\n"},
                        Case{{"--codepage", "850"}, "S\xc3\x98REN.DIR", "2\tE:\\OE.TXT\r\n"}}) {
    SCOPED_TRACE(c.copy);
    support::TempDir dir;
    dir.Write("col/DIR", "S\x9bREN.DIR\r\n");
    dir.Write("col/s\xc2\xa2ren.dir", "1  \\CENT.TXT\r\n");
    dir.Write("col/s\xc3\xb8ren.dir", "2  \\OE.TXT\r\n");
    dir.Write("out/malvorin.dat", "");
    const support::CommandOutcome r = RunIn(dir, dir.Path("col"), c.options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.files,
              (std::map<std::string, std::string>{{"malvorin.dat", ""}, {c.copy, c.contents}}));
  }
}

// The command at a terminal in `locale`, traced into trace.txt, drive C out/ and E col/.
std::vector<std::string> TracedAtTerminal(const support::TempDir& dir, const char* locale) {
  return {"/usr/bin/env",         locale,    CATCONV_BINARY,         "--trace",
          dir.Path("trace.txt"),  "--drive", "C=" + dir.Path("out"), "--drive",
          "E=" + dir.Path("col"), "E"};
}

// At a terminal whose locale is UTF-8 the report shows Ä, the key typed as Ä is echoed as
// Ä (and erased, since it answers nothing); in the C locale the terminal gets the bytes. The
// trace is the program's either way, its bytes and counts.
TEST(CodePageRuns, ATerminalThatShowsUtf8GetsTheCodePagesCharacters) {
  struct Case {
    const char* locale;
    std::string name;
  };
  std::vector<std::string> traces;
  for (const Case& c :
       {Case{"LC_ALL=C.UTF-8", "\nE:N\xc3\x84IN.DIR\r"}, Case{"LC_ALL=C", "\nE:N\x8eIN.DIR\r"}}) {
    SCOPED_TRACE(c.locale);
    support::TempDir dir;
    dir.Write("col/DIR", "N\x8eIN.DIR\r\n");
    dir.Write("out/malvorin.dat", "");
    support::PtyChild run(TracedAtTerminal(dir, c.locale));
    ASSERT_TRUE(run.WaitForRawMode());
    run.Send("\xc3\x84");
    run.Send("N");
    EXPECT_EQ(run.Wait(), 255);
    EXPECT_NE(run.Output().find(c.name), std::string::npos) << run.Output();
    // Up to the keys, which the C locale takes byte by byte.
    const std::string trace = dir.Read("trace.txt");
    traces.push_back(trace.substr(0, trace.find("\n0100 ")));
    EXPECT_NE(traces.back().find("open \"E:N\\x8EIN.DIR\""), std::string::npos) << traces.back();
    if (std::string(c.locale) == "LC_ALL=C.UTF-8") {
      EXPECT_NE(run.Output().find("(Y/N) \xc3\x84\b \bN"), std::string::npos) << run.Output();
    }
  }
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces[0], traces[1]);
}

// The keys a run took, from its trace.
std::string KeysOfTrace(const std::string& trace) {
  std::string keys;
  for (size_t at = trace.find("0100 key -> "); at != std::string::npos;
       at = trace.find("0100 key -> ", at + 1)) {
    keys += static_cast<char>(std::stoi(trace.substr(at + 12, 2), nullptr, 16));
  }
  return keys;
}

// At a UTF-8 terminal, bytes that make no character are keys of their own, as in the C locale
// (an 8-bit Meta key sends E9h for Alt-i), and the first byte that cannot go on with them
// begins the next key; a byte that could begin a character is never held back waiting for
// more. Each answer follows the erase of the key before it. sends: the writes to the
// terminal, each after the screen showed `after` of the one before.
TEST(CodePageRuns, BytesThatMakeNoCharacterAreKeysOfTheirOwnAtAUtf8Terminal) {
  struct Case {
    const char* locale;
    std::vector<std::string> sends;
    std::string keys;  // as the program got them
    int status;
  };
  for (const Case& c : {
           Case{"LC_ALL=C", {"\xe9Y"}, "\xe9Y", 0},
           Case{"LC_ALL=C.UTF-8", {"\xe9Y"}, "\xe9Y", 0},
           Case{"LC_ALL=C.UTF-8", {"\xe9", "Y"}, "\xe9Y", 0},
           Case{"LC_ALL=C.UTF-8", {"\xf0\x9f", "Y"}, "\xf0\x9fY", 0},
           Case{"LC_ALL=C.UTF-8", {"\xe9\xc3\x84N"}, "\xe9\x8eN", 255},
           Case{"LC_ALL=C.UTF-8", {"\xed\xa0\x80y"}, "\xed\xa0\x80y", 0},
       }) {
    SCOPED_TRACE(std::string(c.locale) + " " + ::testing::PrintToString(c.sends));
    support::TempDir dir;
    dir.Write("col/DIR", "A.DIR\r\n");
    dir.Write("col/A.DIR", "1  \\X.TXT\r\n");
    dir.Write("out/malvorin.dat", "72\r\n");
    support::PtyChild run(TracedAtTerminal(dir, c.locale));
    ASSERT_TRUE(run.WaitForRawMode());
    for (size_t i = 0; i < c.sends.size(); ++i) {
      run.Send(c.sends[i]);
      if (i + 1 < c.sends.size()) {
        const std::string shown = run.ReadUntil("\b \b", 3000);
        ASSERT_NE(shown.find("\b \b"), std::string::npos) << "a key held back: " << shown;
      }
    }
    const std::string answer = std::string("\b \b") + c.keys.back();
    const std::string shown = run.ReadUntil(answer, 3000);
    ASSERT_NE(shown.find(answer), std::string::npos) << shown;
    EXPECT_EQ(run.Wait(), c.status) << run.Output();
    EXPECT_EQ(KeysOfTrace(dir.Read("trace.txt")), c.keys);
  }
}

TEST(CodePageRuns, UsageErrors) {
  support::TempDir dir;
  dir.MakeDir("out");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--codepage", "999", "E"}, {"--codepage", "932", "E"}, {"--tail", "E\xe2\x82\xac"}}) {
    SCOPED_TRACE(args[1]);
    const support::CommandOutcome r = support::RunCatconv(dir.Path("out"), args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("catconv: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

}  // namespace
