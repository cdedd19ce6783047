// SPDX-License-Identifier: GPL-3.0-or-later
// Two runs into one folder. The sharing rule holds between catconv runs as within one: while
// one run writes a copy, another run's create of it fails with error 5, so that the second
// stops with a report and no copy is ever a mixture of both.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "child_run.h"
#include "report_shape.h"
#include "workspace.h"

namespace faults {
namespace {

// Whether some process holds an open file description lock for writing on the file.
bool WriteLockedByARun(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  std::ifstream locks("/proc/locks");
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("OFDLCK") != std::string::npos && line.find("WRITE") != std::string::npos &&
        line.find(inode) != std::string::npos)
      return true;
  }
  return false;
}

TEST(OtherRuns, ASecondRunIntoTheFolderStopsAndNoCopyIsMixed) {
  Workspace ws;
  const Collection& col = ws.collection();
  Workspace::Case first = ws.NewCase("first");
  // The first run's first catalogue comes through a FIFO, which keeps the run writing its copy
  // until the test has made the second run.
  const std::string medium = first.dir + "/medium";
  std::filesystem::create_directory(medium);
  WriteCollection(col, medium, first.dir);
  const std::string fifo = medium + "/" + col.catalogues[0].source;
  ASSERT_EQ(unlink(fifo.c_str()), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int feed = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  StartedRun one = StartCatconv(
      {"--drive", "C=" + first.current, "--drive", "E=" + medium, "--", "E"}, first.dir, 60);
  const std::string copy = first.current + "/" + col.catalogues[0].target;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!WriteLockedByARun(copy) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(WriteLockedByARun(copy));

  // The second run, from the collection on its own drive, into the same folder.
  Workspace::Case second = ws.NewCase("second");
  const ChildResult two = RunCatconv(
      {"--drive", "C=" + first.current, "--drive", "E=" + ws.source(), "--", "E"}, second.dir);
  EXPECT_EQ(two.status, 255);
  ParseResult p = ParseReports(two.err);
  ASSERT_TRUE(p.ok()) << p.error;
  ASSERT_EQ(p.reports.size(), 1u) << two.err;
  EXPECT_EQ(p.reports[0].dosFunction, 0x3C);
  EXPECT_EQ(p.reports[0].dosCode, 5);

  const std::string& content = col.catalogues[0].content;
  ASSERT_EQ(write(feed, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(feed);
  const ChildResult r = FinishRun(one);
  EXPECT_EQ(r.status, 0) << r.err;
  for (size_t k = 0; k < col.catalogues.size(); ++k)
    EXPECT_EQ(ws.Copy(first, k), col.catalogues[k].converted) << "copy " << k;
}

// A copy whose name in the folder is a hard link to a file elsewhere: the name gets a file of
// its own, and the file elsewhere keeps what it holds.
TEST(OtherNames, ACopyOverAHardLinkLeavesTheOtherNameUntouched) {
  Workspace ws;
  const Collection& col = ws.collection();
  Workspace::Case c = ws.NewCase("hard-link");
  const std::string outside = c.dir + "/elsewhere.txt";
  WriteHostFile(outside, "not the program's\r\n");
  const std::string copy = c.current + "/" + col.catalogues[1].target;
  ASSERT_EQ(link(outside.c_str(), copy.c_str()), 0);
  const ChildResult r = RunCatconv(ws.Args(c, {}), c.dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadHostFile(outside), "not the program's\r\n");
  for (size_t k = 0; k < col.catalogues.size(); ++k)
    EXPECT_EQ(ws.Copy(c, k), col.catalogues[k].converted) << "copy " << k;
  struct stat st {};
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
}

}  // namespace
}  // namespace faults
