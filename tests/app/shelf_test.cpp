// SPDX-License-Identifier: GPL-3.0-or-later
// --each: a shelf of media of every kind, each converted into a folder of its own exactly as a
// single run converts it, a line each in the order given, and a shelf stopped by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "support/command_run.h"
#include "support/disc_images.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// What a folder holds, by relative path.
Files Contents(const std::string& folder) {
  Files files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) {
      files[fs::relative(e.path(), folder).string()] = support::ReadHostFile(e.path());
    }
  }
  return files;
}

// A single run of a medium, as its user runs it: in a folder of its own with the exemption
// list, its folders made first.
Files SingleRun(const std::string& medium, const std::string& exemptions) {
  support::TempDir cwd("single");
  cwd.Write("malvorin.dat", exemptions);
  support::RunCatconv(cwd.Path(), {"--make-folders", "--drive", "E=" + medium, "E"});
  return Contents(cwd.Path());
}

class Shelf : public testing::Test {
 protected:
  void SetUp() override {
    if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
    tree_.Write("DIR", "A.DIR\r\nSUB\\B.DIR\r\n");
    tree_.Write("A.DIR", "1 \\A\r\n5 \\FIVE\r\n");
    tree_.Write("SUB/B.DIR", "2 \\B\r\n");
    other_.Write("DIR", "C.DIR\r\n");
    other_.Write("C.DIR", "3 \\C\r\n");
    const std::string iso = m("disc.iso");
    media_.MakeDir("other");
    ASSERT_TRUE(image_test::BuildImage(tree_.Path(), image_test::ImageKind::kJoliet, iso));
    ASSERT_TRUE(image_test::BuildImage(other_.Path(), image_test::ImageKind::kRockRidge,
                                       m("other/disc.iso")));
    ASSERT_TRUE(image_test::MakeMedia({"cue", iso, m("sheet.cue"), "1"}));
    ASSERT_TRUE(image_test::MakeMedia({"ccd", iso, m("clone.ccd")}));
    ASSERT_TRUE(image_test::RunTool({"zip", "-q", "-j", m("packed.zip"), m("other/disc.iso")}));
    support::WriteHostFile(m("broken.iso"), support::ReadHostFile(iso).substr(0, 40000));
    support::WriteHostFile(out_.Path("malvorin.dat"), "5\r\n");
  }
  std::string m(const std::string& name) const { return media_.Path(name); }
  // The shelf of every kind: an image, a sheet with its data file, an archive, a folder, a
  // broken image, and two media of the same name.
  std::vector<std::string> Media() const {
    return {m("disc.iso"), m("clone.img"),  m("sheet.cue"),      m("sheet.bin"), m("packed.zip"),
            tree_.Path(),  m("broken.iso"), m("other/disc.iso"), m("clone.ccd"), m("clone.sub")};
  }
  support::CommandOutcome Each(const std::string& out, const std::vector<std::string>& media,
                               const std::string& jobs) {
    std::vector<std::string> args = {"--each", out, "-j", jobs};
    args.insert(args.end(), media.begin(), media.end());
    return support::RunCatconv(cwd_.Path(), args);
  }

  support::TempDir tree_{"tree"}, other_{"other"}, media_{"media"}, out_{"out"}, cwd_{"cwd"};
};

TEST_F(Shelf, EveryMediumIntoAFolderOfItsOwnAsASingleRunMakesIt) {
  const support::CommandOutcome r = Each(out_.Path(), Media(), "4");
  const std::string o = out_.Path();
  const std::string tree = fs::path(tree_.Path()).filename();
  // The broken image's line ends with the command's own words on it: its drive cannot be made.
  const std::string failed =
      m("broken.iso") + "\t" + o +
      "/broken\t0 catalogues\tfailed (status 2): catconv: " + m("broken.iso") + ": ";
  const size_t at = r.out.find(failed);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string broken = r.out.substr(at, r.out.find('\n', at) + 1 - at);
  EXPECT_EQ(r.out, m("disc.iso") + "\t" + o + "/disc\t2 catalogues\tconverted\n" + m("clone.img") +
                       "\t-\t-\tskipped: read with " + m("clone.ccd") + "\n" + m("sheet.cue") +
                       "\t" + o + "/sheet\t2 catalogues\tconverted\n" + m("sheet.bin") +
                       "\t-\t-\tskipped: read with " + m("sheet.cue") + "\n" + m("packed.zip") +
                       "\t" + o + "/packed\t1 catalogue\tconverted\n" + tree_.Path() + "\t" + o +
                       "/" + tree + "\t2 catalogues\tconverted\n" + broken + m("other/disc.iso") +
                       "\t" + o + "/disc-2\t1 catalogue\tconverted\n" + m("clone.ccd") + "\t" + o +
                       "/clone\t2 catalogues\tconverted\n" + m("clone.sub") +
                       "\t-\t-\tskipped: read with " + m("clone.ccd") + "\n" +
                       "shelf: 10 media, 6 converted, 1 failed, 3 skipped\n");
  EXPECT_EQ(r.status, 1);
  const std::map<std::string, std::string> folders = {
      {"disc", m("disc.iso")},  {"sheet", m("sheet.cue")},   {"packed", m("packed.zip")},
      {tree, tree_.Path()},     {"broken", m("broken.iso")}, {"disc-2", m("other/disc.iso")},
      {"clone", m("clone.ccd")}};
  for (const auto& [folder, medium] : folders) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(Contents(o + "/" + folder), SingleRun(medium, "5\r\n"));
  }
  // One folder a disc, and the exemption list the shelf was given, untouched.
  std::set<std::string> made;
  for (const auto& e : fs::directory_iterator(o)) made.insert(e.path().filename());
  EXPECT_EQ(made.size(), folders.size() + 1);
  EXPECT_EQ(Contents(o + "/disc")["A.DIR"], "1\tE:\\A\r\n5\t\\FIVE\r\n");
}

TEST_F(Shelf, OneAtATimeOrFourAtOnceTheSame) {
  support::TempDir one("one"), four("four");
  for (const auto* dir : {&one, &four}) support::WriteHostFile(dir->Path("malvorin.dat"), "5\r\n");
  const support::CommandOutcome r1 = Each(one.Path(), Media(), "1");
  const support::CommandOutcome r4 = Each(four.Path(), Media(), "4");
  std::string lines4 = r4.out;
  for (size_t at; (at = lines4.find(four.Path())) != std::string::npos;) {
    lines4.replace(at, four.Path().size(), one.Path());
  }
  EXPECT_EQ(r1.out, lines4);
  EXPECT_EQ(r1.status, r4.status);
  EXPECT_EQ(Contents(one.Path()), Contents(four.Path()));
}

// The exemptions: the file given, else OUT's malvorin.dat, else none at all.
TEST_F(Shelf, TheExemptionListOfEveryFolder) {
  support::TempDir bare("bare");
  support::WriteHostFile(cwd_.Path("keep.txt"), "1\r\n");
  const std::string iso = m("disc.iso");
  support::CommandOutcome r = Each(bare.Path(), {iso}, "1");
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(Contents(bare.Path() + "/disc"), SingleRun(iso, ""));
  r = support::RunCatconv(cwd_.Path(), {"--each", bare.Path(), "--exemptions", "keep.txt", iso});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(Contents(bare.Path() + "/disc"), SingleRun(iso, "1\r\n"));
}

// A shelf stopped mid-way: the disc done stays whole, the one in flight ends as a signal ends a
// run and its line says so, and the one after it is not begun; the shelf then ends by the signal.
TEST_F(Shelf, StoppedBySignal) {
  support::TempDir waiting("waiting");
  waiting.Write("DIR", "W.DIR\r\n");
  ASSERT_EQ(mkfifo(waiting.Path("W.DIR").c_str(), 0600), 0);
  const pid_t shelf = support::StartCatconv(
      cwd_.Path(),
      {"--each", out_.Path(), "-j", "1", m("disc.iso"), waiting.Path(), m("sheet.cue")});
  // Held open for writing, so that the run's reads wait for more, not for a writer.
  const int fifo = open(waiting.Path("W.DIR").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  ASSERT_EQ(write(fifo, "7 \\SEVEN\r\n", 10), 10);
  // Once the run of the second disc has taken the first entry, it waits for the next one.
  for (int queued = 1; queued != 0;) {
    ASSERT_EQ(ioctl(fifo, FIONREAD, &queued), 0);
    usleep(10000);
  }
  ASSERT_EQ(kill(shelf, SIGTERM), 0);
  // The run ends at its next DOS call once the shelf has handed it the signal: an entry more
  // each time it has taken the last, until the shelf has ended.
  int entries = 1;
  for (siginfo_t ended{}; ended.si_pid == 0; usleep(5000)) {
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(shelf), &ended, WEXITED | WNOHANG | WNOWAIT), 0);
    int queued = 0;
    ASSERT_EQ(ioctl(fifo, FIONREAD, &queued), 0);
    if (queued == 0 && ended.si_pid == 0) entries += write(fifo, "7 \\SEVEN\r\n", 10) == 10;
  }
  const support::CommandOutcome r = support::FinishCatconv(shelf, cwd_.Path());
  close(fifo);
  const std::string o = out_.Path();
  const std::string w = fs::path(waiting.Path()).filename();
  EXPECT_EQ(r.status, 1000 + SIGTERM);
  EXPECT_EQ(r.out, m("disc.iso") + "\t" + o + "/disc\t2 catalogues\tconverted\n" + waiting.Path() +
                       "\t" + o + "/" + w + "\t1 catalogue\tstopped by SIGTERM\n" + m("sheet.cue") +
                       "\t-\t-\tnot started: the shelf was stopped by SIGTERM\n"
                       "shelf: 3 media, 1 converted, 1 failed, 0 skipped, 1 not started: "
                       "stopped by SIGTERM\n");
  EXPECT_EQ(Contents(o + "/disc"), SingleRun(m("disc.iso"), "5\r\n"));
  // The copy in flight holds what its run handed to DOS: the converted lines, as far as the
  // blocks it wrote reached.
  Files stopped = Contents(o + "/" + w);
  EXPECT_EQ(stopped["malvorin.dat"], "5\r\n");
  std::string converted;
  for (int k = 0; k < entries; ++k) converted += "7\tE:\\SEVEN\r\n";
  EXPECT_EQ(stopped["W.DIR"], converted.substr(0, stopped["W.DIR"].size()));
  EXPECT_FALSE(fs::exists(o + "/sheet"));
}

// A disc whose process crashes is that disc's failure alone: the shelf says so and goes on.
TEST_F(Shelf, ACrashEndsThatDiscAlone) {
  support::TempDir waiting("waiting");
  waiting.Write("DIR", "W.DIR\r\n");
  ASSERT_EQ(mkfifo(waiting.Path("W.DIR").c_str(), 0600), 0);
  const rlimit noCore{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);  // the crash leaves no core in its folder
  const pid_t shelf = support::StartCatconv(
      cwd_.Path(), {"--each", out_.Path(), "-j", "1", waiting.Path(), m("disc.iso")});
  const int fifo = open(waiting.Path("W.DIR").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  ASSERT_EQ(write(fifo, "7 \\SEVEN\r\n", 10), 10);
  for (int queued = 1; queued != 0; usleep(10000)) {
    ASSERT_EQ(ioctl(fifo, FIONREAD, &queued), 0);
  }
  // The disc's process, the shelf's one child now, waits in its read: it aborts there.
  const std::string children = support::ReadHostFile("/proc/" + std::to_string(shelf) + "/task/" +
                                                     std::to_string(shelf) + "/children");
  ASSERT_EQ(kill(std::stoi(children), SIGABRT), 0) << children;
  const support::CommandOutcome r = support::FinishCatconv(shelf, cwd_.Path());
  close(fifo);
  const std::string o = out_.Path();
  EXPECT_EQ(r.out, waiting.Path() + "\t" + o + "/" + fs::path(waiting.Path()).filename().string() +
                       "\t-\tcrashed (signal " + std::to_string(SIGABRT) + ", " +
                       strsignal(SIGABRT) + ")\n" + m("disc.iso") + "\t" + o +
                       "/disc\t2 catalogues\tconverted\n"
                       "shelf: 2 media, 1 converted, 1 failed, 0 skipped\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Contents(o + "/disc"), SingleRun(m("disc.iso"), "5\r\n"));
}

TEST(ShelfOptions, UsageErrors) {
  support::TempDir cwd;
  cwd.MakeDir("disc");
  const std::vector<std::vector<std::string>> refused = {
      {"--each", "out"},
      {"--each", "out", "--list", "disc"},
      {"--each", "out", "--drive", "E=disc", "disc"},
      {"--each", "out", "--drive", "C=disc", "disc"},
      {"--each", "out", "--tail", "E", "disc"},
      {"--each", "out", "--trace", "t", "disc"},
      {"--each", "out", "nowhere"},
      {"--each", "out", "--letter", "C", "disc"},
      {"--each", "out", "-j", "0", "disc"},
      {"--each", "out", "--exemptions", "none.dat", "disc"},
      {"--letter", "F", "E"},
      {"--jobs", "2", "E"},
      {"--list", "--make-folders", "E"},
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(testing::PrintToString(args));
    const support::CommandOutcome r = support::RunCatconv(cwd.Path(), args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("catconv: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_FALSE(fs::exists(cwd.Path("out")));
  }
}

}  // namespace
