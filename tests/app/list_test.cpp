// SPDX-License-Identifier: GPL-3.0-or-later
// --list and --make-folders: what a run would read of DIR, shown without running, and the
// folders its copies need, made first; the list held to what runs really create.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "support/command_run.h"
#include "support/disc_images.h"
#include "support/pty.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A collection whose list stops early: a catalogue in a folder, one the drive lacks, then a
// name that is no catalogue's, and one after it that is never read.
void WriteStoppingCollection(const support::TempDir& tree) {
  tree.Write("DIR", "A.DIR\r\nSUB\\B.DIR\r\nGONE.DIR\r\nREADME.TXT\r\nC.DIR\r\n");
  tree.Write("A.DIR", "1 \\A\r\n");
  tree.Write("SUB/B.DIR", "2 \\B\r\n");
  tree.Write("C.DIR", "3 \\C\r\n");
  tree.Write("README.TXT", "\r\n");
}

TEST(List, EveryKindOfMediumShowsTheSameList) {
  if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
  support::TempDir tree("tree"), media("media"), cwd("cwd");
  WriteStoppingCollection(tree);
  const std::string iso = media.Path("disc.iso");
  ASSERT_TRUE(image_test::BuildImage(tree.Path(), image_test::ImageKind::kRockRidge, iso));
  ASSERT_TRUE(image_test::MakeMedia({"cue", iso, media.Path("sheet.cue"), "1"}));
  ASSERT_TRUE(image_test::RunTool({"zip", "-q", "-j", media.Path("disc.zip"), iso}));
  cwd.Write("malvorin.dat", "");
  const std::string expected =
      "E:A.DIR\tA.DIR\ton the drive\tfolder here\n"
      "E:SUB\\B.DIR\tSUB/B.DIR\ton the drive\tno folder SUB here\n"
      "E:GONE.DIR\tGONE.DIR\tnot on the drive: File not found\tfolder here\n"
      "end: README.TXT is no catalogue name: the run ends before it and reads no name after it\n";
  for (const std::string& medium :
       {tree.Path(), iso, media.Path("sheet.cue"), media.Path("disc.zip")}) {
    SCOPED_TRACE(medium);
    const support::CommandOutcome r =
        support::RunCatconv(cwd.Path(), {"--list", "--drive", "E=" + medium, "E"});
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);  // SUB is missing here, GONE.DIR on the drive
    // Nothing written: the exemption list alone is here.
    EXPECT_EQ(r.files.size(), 1u) << r;
  }
}

// Where the list ends, and the status: 0 only where the run can make every copy.
TEST(List, WhereTheListEnds) {
  support::TempDir tree("tree"), cwd("cwd");
  tree.Write("A.DIR", "1 \\A\r\n");
  cwd.Write("malvorin.dat", "");
  const std::string overlong = std::string(75, 'X') + ".DIR";
  struct Case {
    std::string dir, tail, end;
    int status;
  } cases[] = {
      {"A.DIR", "E", "DIR ends after 1 catalogue", 0},
      {"A.DIR\r\nX.DI\r\nA.DIR", "E",
       "X.DI is no catalogue name: the run ends before it and "
       "reads no name after it",
       0},
      {"\r\nA.DIR", "E",
       "DIR begins with a separator, so its first name is empty: the run "
       "converts nothing",
       0},
      {"A.DIR", "1 2", "the command tail has no drive letter: the run stops at once (Error N)", 1},
      {"A.DIR", "F", "F:DIR cannot be opened: Path not found", 1},
      {"A.DIR\r\nFOO*.DIR", "E", "FOO*.DIR is no valid file name: the run stops there (Error N)",
       1},
      {"A.DIR\r\n" + overlong, "E",
       overlong + " is longer than the run keeps a name: the run stops there (Error N)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    tree.Write("DIR", c.dir);
    const support::CommandOutcome r =
        support::RunCatconv(cwd.Path(), {"--list", "--drive", "E=" + tree.Path(), "--", c.tail});
    const std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    EXPECT_EQ(last, "end: " + c.end + "\n") << r.out;
    EXPECT_EQ(r.status, c.status);
  }
  // A run stops at its start without the exemption list, before it reads DIR.
  fs::remove(cwd.Path("malvorin.dat"));
  tree.Write("DIR", "A.DIR");
  const support::CommandOutcome r =
      support::RunCatconv(cwd.Path(), {"--list", "--drive", "E=" + tree.Path(), "E"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "C:MALVORIN.DAT\tMALVORIN.DAT\tnot here: File not found\tthe run stops at its start");
  EXPECT_EQ(r.status, 1);
}

// The copies that --list places are exactly those a run then creates, its folders made first,
// for lists that test how DIR is read and how its names become DOS names.
TEST(List, NamesWhatTheRunCreates) {
  support::TempDir tree("tree");
  for (const char* file : {"A.DIR", "b.dir", "LONGNAME.DIR", "A", "SUB/C.DIR"}) {
    tree.Write(file, "1 \\X\r\n");
  }
  std::string deep;  // eight folders and a name: 78 characters, the longest a run takes
  for (int i = 0; i < 8; ++i) deep += "ABCDEFGH\\";
  std::string deepHost = deep;
  for (char& c : deepHost) c = c == '\\' ? '/' : c;
  tree.Write(deepHost + "AB.DIR", "5 \\D\r\n");
  tree.Write(deepHost + "ABC.DIR", "6 \\E\r\n");  // named by 79 characters: the run stops there
  const char* lists[] = {
      "A.DIR\r\nb.dir\r\n",
      "LONGNAME1.DIR\r\nA,B.DIR\r\n",
      "A.DIR\x1A\r\nX.DI B.DIR",
      "sub\\c.dir\r\n.\\A.DIR\r\nSUB\\..\\b.DIR",
      " A.DIR",
      "A.DIR\r\nFOO*.DIR\r\nb.dir",
      "A.DIR\tGONE.DIR\r\nb.dir",
  };
  std::vector<std::string> all(std::begin(lists), std::end(lists));
  all.push_back("b.dir\r\n" + deep + "AB.DIR\r\nA.DIR");
  all.push_back("b.dir\r\n" + deep + "ABC.DIR\r\nA.DIR");
  for (const std::string& list : all) {
    SCOPED_TRACE(list);
    tree.Write("DIR", list);
    support::TempDir cwd("cwd");
    cwd.Write("malvorin.dat", "");
    const std::vector<std::string> drive = {"--drive", "E=" + tree.Path(), "E"};
    std::vector<std::string> args = drive;
    args.insert(args.begin(), "--list");
    const support::CommandOutcome listed = support::RunCatconv(cwd.Path(), args);
    // The copies of the catalogues the drive has, up to the first it lacks: where a run goes.
    std::set<std::string> placed = {"malvorin.dat"};
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line) && line.rfind("end: ", 0) != 0;) {
      std::vector<std::string> fields;
      std::istringstream split(line);
      for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
      ASSERT_EQ(fields.size(), 4u) << line;
      if (fields[2] != "on the drive") break;
      placed.insert(fields[1]);
    }
    args[0] = "--make-folders";
    const support::CommandOutcome run = support::RunCatconv(cwd.Path(), args);
    std::set<std::string> created;
    for (const auto& [name, bytes] : run.files) created.insert(name);
    EXPECT_EQ(created, placed) << listed.out << run;
    // With the folders made, the list's status says whether the run made every copy.
    args[0] = "--list";
    const support::CommandOutcome relisted = support::RunCatconv(cwd.Path(), args);
    EXPECT_EQ(relisted.status == 0, run.status == 0) << relisted.out << run;
  }
}

// Folders are made for the listed copies alone, and never outside drive C: not through "..",
// not through a link that leads out.
TEST(MakeFolders, OnlyTheFoldersNeededAndNoneOutside) {
  support::TempDir tree("tree"), top("top");
  tree.Write("DIR",
             "SUB\\DEEP\\A.DIR\r\nA\\..\\..\\ESC.DIR\r\nLINK\\NEW\\L.DIR\r\n..\\UP\\U.DIR\r\n"
             "X\\..\\Y\\B.DIR\r\nREADME.TXT\r\nNEVER\\N.DIR");
  tree.Write("SUB/DEEP/A.DIR", "1 \\A\r\n");
  const std::string cwd = top.Path("cwd");
  top.MakeDir("cwd");
  top.MakeDir("outside");
  top.Write("cwd/malvorin.dat", "");
  fs::create_directory_symlink(top.Path("outside"), cwd + "/LINK");
  const support::CommandOutcome r =
      support::RunCatconv(cwd, {"--make-folders", "--drive", "E=" + tree.Path(), "E"});
  std::set<std::string> made;
  for (const auto& e : fs::recursive_directory_iterator(top.Path())) {
    if (e.is_directory() && !e.is_symlink()) made.insert(fs::relative(e.path(), top.Path()));
  }
  // X is made for the way to Y, as DOS needs it for X\..\Y.
  EXPECT_EQ(made,
            (std::set<std::string>{"cwd", "outside", "cwd/SUB", "cwd/SUB/DEEP", "cwd/X", "cwd/Y"}));
  // The run itself is the program's: the first copy, then the source it cannot open.
  EXPECT_EQ(support::ReadHostFile(cwd + "/SUB/DEEP/A.DIR"), "1\tE:\\A\r\n");
  EXPECT_EQ(r.status, 255);
}

// At a terminal each folder made, and each that cannot be, is said before the run's own words.
TEST(MakeFolders, SaidAtATerminal) {
  support::TempDir tree("tree"), cwd("cwd");
  tree.Write("DIR", "SUB\\DEEP\\A.DIR\r\n..\\UP\\U.DIR\r\n");
  tree.Write("SUB/DEEP/A.DIR", "1 \\A\r\n");
  cwd.Write("malvorin.dat", "");
  support::PtyChild run({"/bin/sh", "-c",
                         "cd '" + cwd.Path() +
                             "' && exec '" CATCONV_BINARY "' --make-folders --drive E='" +
                             tree.Path() + "' E"});
  // The catalogue beyond C is the run's to report; at a terminal it asks.
  run.ReadUntil("(Y/N) ");
  run.Send("N");
  EXPECT_EQ(run.Wait(), 255);
  const std::string shown = run.Output();
  const size_t sub = shown.find("catconv: made folder SUB/\r\n");
  const size_t deep = shown.find("catconv: made folder SUB/DEEP/\r\n");
  const size_t up = shown.find("catconv: made no folder ../UP: it lies outside drive C\r\n");
  EXPECT_TRUE(sub < deep && deep < up && up < shown.find("Path not found")) << shown;
}

}  // namespace
