// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole runs of the command on dumps and archives of one small collection's image, each to be
// compared with the run on the collection's folder: the collection, its image, folders of
// copies of the image to pack, and runs with a limit on the size of every file they write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/disc_images.h"
#include "support/pty.h"

namespace image_test {

class DumpRuns : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveXorriso()) GTEST_SKIP() << kNoXorriso;
    ASSERT_TRUE(std::filesystem::exists(CATCONV_BINARY)) << CATCONV_BINARY << " is not built";
    std::string big;
    for (int n = 0; big.size() < 9000; ++n)
      big += std::to_string(n % 72) + " \\BIG\\FILE" + std::to_string(n) + ".DAT\r\n";
    tree_.Write("pictures.dir", "1 \\PICS\\A.PCX\r\n5  \\PICS\\B.PCX\r\n-3\t\\PICS\\C.PCX\r\n");
    tree_.Write("Sub/Texts.Dir", "2 \\TXT\\README.TXT\r\n");
    tree_.Write("BIG.DIR", big);
    tree_.Write("DIR", "PICTURES.DIR\r\nSUB\\TEXTS.DIR\r\nBIG.DIR\r\n");
    iso_ = work_.Path("disc.iso");
    ASSERT_TRUE(BuildImage(tree_.Path(), ImageKind::kRockRidge, iso_));
  }

  // A folder of its own holding a copy of the image as `name`, for an archive of it alone.
  std::string Alone(const std::string& name) {
    const std::string folder = work_.Path("alone" + std::to_string(++alone_));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(iso_, folder + "/" + name);
    return folder;
  }

  // A run as runs_.Run makes it, untraced, with every file it writes limited to fileLimit
  // bytes: past that a write fails as on a full disc.
  support::CommandOutcome RunWithFileLimit(const std::string& drive, rlim_t fileLimit) {
    const std::string cwd = runs_.FreshDirectory();
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit limit{fileLimit, before.rlim_max};
    // The child takes both over at its fork; the test's own writes are free again at once.
    void (*const was)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    const pid_t pid = support::StartCatconv(cwd, {"--drive", "E=" + drive, "E"});
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, was);
    return support::FinishCatconv(pid, cwd);
  }

  TempFolder tree_, work_;
  std::string iso_;
  SampleRuns runs_{work_};
  int alone_ = 0;
};

// A gzip file of `megabytes` megabytes of zeros, in members of one megabyte each (as gzip
// concatenates them), after the members of `before` when given; made in a moment however large
// it is.
inline void WriteZerosGz(const std::string& folder, const std::string& path, int megabytes,
                         const std::string& before = "") {
  WriteHostFile(folder + "/mb", std::string(1 << 20, '\0'));
  ASSERT_TRUE(RunTool({"gzip", "-f", "-9", folder + "/mb"}));
  const std::string member = ReadHostFile(folder + "/mb.gz");
  std::string all = before;
  all.reserve(all.size() + member.size() * static_cast<size_t>(megabytes));
  for (int m = 0; m < megabytes; ++m) all += member;
  WriteHostFile(path, all);
}

// Runs the command at a terminal in cwd with TMPDIR=tmp, its files limited to `fileLimit`
// bytes (0: no limit; past it a write fails as on a full disc).
inline std::unique_ptr<support::PtyChild> StartAtTerminal(const std::string& cwd,
                                                          const std::string& tmp,
                                                          const std::string& drive,
                                                          rlim_t fileLimit) {
  return std::make_unique<support::PtyChild>([=] {
    if (chdir(cwd.c_str()) != 0 || setenv("TMPDIR", tmp.c_str(), 1) != 0) return 127;
    if (fileLimit != 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileLimit, fileLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execl(CATCONV_BINARY, CATCONV_BINARY, "--drive", ("E=" + drive).c_str(), "E", nullptr);
    return 127;
  });
}

}  // namespace image_test
