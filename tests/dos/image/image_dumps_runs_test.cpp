// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs of the catconv command on the dumps users' tools write and the archives they come
// in: Nero images, raw sectors of every size, CloneCD and Alcohol sheets, and an image inside
// a .zip, a .7z or a compressed file. Each run is the folder's, to the byte, in its copies, its
// output and its DOS calls.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/command_run.h"
#include "support/disc_images.h"
#include "support/dump_runs.h"
#include "support/pty.h"

namespace {

using image_test::DumpRuns;
using support::CommandOutcome;
using support::RunCatconv;
namespace fs = std::filesystem;

TEST_F(DumpRuns, EveryDumpAndArchiveConvertsLikeTheFolder) {
  std::string folderTrace;
  const CommandOutcome folder = runs_.Run(tree_.Path(), &folderTrace);
  ASSERT_EQ(folder.status, 0) << folder;
  ASSERT_EQ(folder.files.count("SUB/TEXTS.DIR"), 1u) << folder;
  const std::string w = work_.Path();
  std::vector<std::pair<std::string, std::string>> media;
  auto make = [&](const std::string& what, const std::vector<std::string>& args,
                  const std::string& path) {
    ASSERT_TRUE(image_test::MakeMedia(args)) << what;
    media.emplace_back(what, path);
  };
  for (const char* version : {"1", "2"}) {
    for (const char* mode : {"1", "2"}) {
      const std::string nrg = w + "/nero" + version + mode + ".nrg";
      make(std::string("Nero version ") + version + ", cooked mode " + mode,
           {"nrg", iso_, nrg, mode, version}, nrg);
    }
  }
  make("raw 2448-byte sectors, mode 1", {"raw", iso_, w + "/sub1.img", "1", "2448"},
       w + "/sub1.img");
  make("raw 2448-byte sectors, mode 2", {"raw", iso_, w + "/sub2.bin", "2", "2448"},
       w + "/sub2.bin");
  make("2336-byte mode 2 sectors", {"raw", iso_, w + "/m2.bin", "2", "2336"}, w + "/m2.bin");
  make("CloneCD .ccd", {"ccd", iso_, w + "/clone.ccd"}, w + "/clone.ccd");
  make("Alcohol .mds", {"mds", iso_, w + "/alcohol.mds"}, w + "/alcohol.mds");
  ASSERT_TRUE(
      image_test::RunTool({"zip", "-q", "-j", w + "/disc.zip", Alone("disc.iso") + "/disc.iso"}));
  media.emplace_back(".zip of an .iso", w + "/disc.zip");
  ASSERT_TRUE(image_test::RunTool(
      {"bsdtar", "--format", "7zip", "-cf", w + "/disc.7z", "-C", Alone("Disc.ISO"), "Disc.ISO"}));
  media.emplace_back(".7z of an .iso", w + "/disc.7z");
  const std::string xz = Alone("disc.iso") + "/disc.iso";
  ASSERT_TRUE(image_test::RunTool({"xz", "-0", xz}));
  media.emplace_back(".xz of an .iso", xz + ".xz");
  ASSERT_TRUE(image_test::RunTool(
      {"bsdtar", "-czf", w + "/disc.tar.gz", "-C", Alone("disc.bin"), "disc.bin"}));
  media.emplace_back(".tar.gz of a .bin", w + "/disc.tar.gz");
  // A cue sheet with its .bin: in a .zip, in a folder of a .7z, and in a .tar.xz.
  const std::string sheet = Alone("x.iso") + "/disc";
  fs::create_directories(sheet);
  ASSERT_TRUE(image_test::MakeMedia({"cue", iso_, sheet + "/disc.cue", "1"}));
  ASSERT_TRUE(image_test::RunTool(
      {"zip", "-q", "-j", w + "/cue.zip", sheet + "/disc.cue", sheet + "/disc.bin"}));
  media.emplace_back(".zip of a cue sheet and its .bin", w + "/cue.zip");
  ASSERT_TRUE(image_test::RunTool({"bsdtar", "--format", "7zip", "-cf", w + "/cue.7z", "-C",
                                   sheet + "/..", "disc/disc.cue", "disc/disc.bin"}));
  media.emplace_back(".7z of a folder with a cue sheet and its .bin", w + "/cue.7z");
  ASSERT_TRUE(image_test::RunTool(
      {"bsdtar", "-cJf", w + "/cue.tar.xz", "-C", sheet, "disc.bin", "disc.cue"}));
  media.emplace_back(".tar.xz of a cue sheet and its .bin", w + "/cue.tar.xz");
  for (const auto& [what, path] : media) {
    std::string trace;
    EXPECT_EQ(runs_.Run(path, &trace), folder) << what;
    EXPECT_TRUE(trace == folderTrace) << what << "\n" << trace;
  }
}

TEST_F(DumpRuns, WhatHoldsNoSingleImageIsAUsageErrorSayingWhy) {
  const std::string w = work_.Path();
  const std::string two = Alone("one.iso");
  fs::copy_file(iso_, two + "/two.iso");
  image_test::WriteHostFile(two + "/readme.txt", "two discs\r\n");
  ASSERT_TRUE(image_test::RunTool({"zip", "-q", "-j", w + "/two.zip", two + "/one.iso",
                                   two + "/two.iso", two + "/readme.txt"}));
  ASSERT_TRUE(image_test::MakeMedia({"ccd", iso_, w + "/lost.ccd"}));
  fs::remove(w + "/lost.img");
  image_test::WriteHostFile(w + "/text.gz", std::string("\x1F\x8B", 2) + "not really");
  // A sheet in an archive reads only what the archive holds, never a file of that name beside it.
  ASSERT_TRUE(image_test::MakeMedia({"cue", iso_, w + "/lone.cue", "1"}));
  ASSERT_TRUE(image_test::RunTool({"zip", "-q", "-j", w + "/lone.zip", w + "/lone.cue"}));
  // A Nero footer that puts the chunk list at the file's start, megabytes before it: a list
  // that long is none, and is not walked chunk by chunk through the file.
  image_test::WriteHostFile(w + "/long.nrg",
                            std::string(size_t{2} << 20, '\0') + std::string("NERO\0\0\0\0", 8));
  const std::pair<std::string, std::string> cases[] = {
      {w + "/long.nrg", w + "/long.nrg: a damaged Nero image (its chunk list)\n"},
      {w + "/lone.zip", w + "/lone.zip: lone.cue: lone.bin: not in the archive"},
      // How to choose one, and nothing more: it is no fault of the command line.
      {w + "/two.zip", w + "/two.zip: holds several disc images: one.iso, two.iso; name one as " +
                           w + "/two.zip:one.iso\n"},
      {w + "/lost.ccd", w + "/lost.ccd: its image " + w + "/lost.img: no such file or directory"},
      {w + "/text.gz", w + "/text.gz: "},
  };
  for (const auto& [path, reason] : cases) {
    const CommandOutcome run = RunCatconv(runs_.FreshDirectory(), {"--drive", "E=" + path, "E"});
    EXPECT_EQ(run.status, 2) << path << "\n" << run;
    EXPECT_EQ(run.err.rfind("catconv: " + reason, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// At a terminal, an unpacking that takes more than a second shows its progress, the controls
// in the archive's name visible rather than obeyed; a signal while it goes on ends the run as it
// would end any, and leaves nothing in TMPDIR: the file unpacked into has no name.
TEST_F(DumpRuns, ASignalWhileUnpackingLeavesNothingBehind) {
  const std::string tmp = work_.Path("tmp");
  fs::create_directories(tmp);
  image_test::WriteZerosGz(work_.Path(), work_.Path("big\033[2J.iso.gz"), 1024);
  auto run =
      image_test::StartAtTerminal(runs_.FreshDirectory(), tmp, work_.Path("big\033[2J.iso.gz"), 0);
  const std::string shown = run->ReadUntil(
      "unpacking big\\033[2J.iso from " + work_.Path("big\\033[2J.iso.gz") + ": ", 30000);
  EXPECT_NE(shown.find("unpacking big\\033[2J.iso from "), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\033[2J"), std::string::npos) << shown;
  kill(run->Pid(), SIGTERM);
  run->Wait();
  EXPECT_EQ(run->Signal(), SIGTERM) << run->Output();
  EXPECT_TRUE(fs::is_empty(tmp)) << "TMPDIR holds " << fs::directory_iterator(tmp)->path();
}

TEST_F(DumpRuns, ATmpdirWithoutRoomIsAUsageError) {
  const std::string tmp = work_.Path("tmp");
  fs::create_directories(tmp);
  image_test::WriteZerosGz(work_.Path(), work_.Path("big.iso.gz"), 8);
  auto run =
      image_test::StartAtTerminal(runs_.FreshDirectory(), tmp, work_.Path("big.iso.gz"), 1 << 20);
  EXPECT_EQ(run->Wait(), 2) << run->Output();
  EXPECT_NE(run->Output().find("catconv: TMPDIR " + tmp + " has no room to unpack big.iso from " +
                               work_.Path("big.iso.gz")),
            std::string::npos)
      << run->Output();
  EXPECT_TRUE(fs::is_empty(tmp));
}

}  // namespace
