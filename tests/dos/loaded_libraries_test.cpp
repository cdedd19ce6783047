// SPDX-License-Identifier: GPL-3.0-or-later
// A run loads the libraries of the media it meets and no others: one from a folder maps none
// of the image drive's libraries that only some media need, one from an ISO 9660 image libisofs
// (which needs zlib) alone of them, one from a cue sheet libcue too, one from a gzip file
// libarchive, one from a UDF disc libudfread. What the host's loader reports of the run
// (LD_DEBUG=files) tells which.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/disc_images.h"

namespace {

namespace fs = std::filesystem;

// Which of the libraries the run's loader reported loading, by the start of their sonames.
std::vector<std::string> LoadedOf(const support::TempDir& cwd, const std::string& drive) {
  const std::string log = cwd.Path("loader");
  const pid_t pid = support::StartCatconv(cwd.Path(), {"--drive", "E=" + drive, "E"},
                                          {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + log});
  const support::CommandOutcome outcome = support::FinishCatconv(pid, cwd.Path());
  EXPECT_EQ(outcome.status, 0) << outcome;
  std::string reported;
  for (const auto& file : fs::directory_iterator(cwd.Path()))
    if (file.path().filename().string().rfind("loader.", 0) == 0)
      reported += support::ReadHostFile(file.path().string());
  std::vector<std::string> loaded;
  for (const char* library :
       {"libarchive.so", "libcdio.so", "libcue.so", "libisofs.so", "libudfread.so", "libz.so"})
    if (reported.find(std::string("file=") + library) != std::string::npos)
      loaded.push_back(library);
  return loaded;
}

TEST(LoadedLibraries, ARunLoadsOnlyWhatItsMediumNeeds) {
  if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
  image_test::TempFolder tree, work;
  image_test::WriteSampleCatalogues(tree);
  tree.Write("DIR", "PICTURES.DIR\r\nSOUNDS.DIR\r\n");
  const std::string iso = work.Path("disc.iso");
  ASSERT_TRUE(image_test::BuildImage(tree.Path(), image_test::ImageKind::kRockRidge, iso));
  ASSERT_TRUE(image_test::RunTool({"gzip", "-k", iso}));
  const std::string cue = work.Path("disc.cue");
  ASSERT_TRUE(image_test::MakeMedia({"sheet", cue, "1/2352=" + iso}));
  const std::string udf = work.Path("udf.img");
  if (!image_test::BuildUdfImage(tree.Path(), "2.01", "hd", udf))
    GTEST_SKIP() << image_test::kNoUdfTools;
  const struct {
    std::string drive;
    std::vector<std::string> loaded;
  } kRuns[] = {
      {tree.Path(), {}},
      {iso, {"libisofs.so", "libz.so"}},
      {cue, {"libcue.so", "libisofs.so", "libz.so"}},
      {iso + ".gz", {"libarchive.so", "libisofs.so", "libz.so"}},
      {udf, {"libudfread.so"}},
  };
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.drive);
    support::TempDir cwd("loaded");
    cwd.Write("malvorin.dat", "5\r\n");
    cwd.MakeDir("SUB");
    EXPECT_EQ(LoadedOf(cwd, run.drive), run.loaded);
  }
}

}  // namespace
