// SPDX-License-Identifier: GPL-3.0-or-later
// The trace file is one of the run's files: the program cannot create or open for reading the
// file the trace is written to. A trace that the host cannot take whole (a full file system, a
// device that refuses writes) is said on standard error when the run ends, and the run's
// status is then not 0.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>

#include "child_run.h"
#include "report_shape.h"
#include "trace_calls.h"
#include "workspace.h"

namespace faults {
namespace {

std::string LastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t begin = text.rfind('\n', end);
  return text.substr(begin == std::string::npos ? 0 : begin + 1, end - begin);
}

TEST(TraceFile, TheProgramCannotCreateOrReadTheFileItIsWrittenTo) {
  Workspace ws;
  const Collection& col = ws.collection();
  const struct {
    const char* what;
    size_t copiesBefore;  // the copies the run completes before it meets the trace
    int function;
  } cases[] = {{"copy1", 1, 0x3C}, {"malvorin.dat", 0, 0x3D}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace::Case run = ws.NewCase(std::string("trace-") + c.what);
    const std::string trace =
        run.current + "/" +
        (c.copiesBefore == 0 ? std::string("malvorin.dat") : col.catalogues[c.copiesBefore].target);
    const ChildResult r = RunCatconv(ws.Args(run, {"--trace", trace}), run.dir);
    EXPECT_EQ(r.status, 255);
    ParseResult p = ParseReports(r.err);
    ASSERT_TRUE(p.ok()) << p.error;
    ASSERT_EQ(p.reports.size(), 1u) << r.err;
    EXPECT_EQ(p.reports[0].dosFunction, c.function);
    EXPECT_EQ(p.reports[0].dosCode, 5);
    // The trace is whole, to the end of the run, and nothing else was written into it.
    const std::string written = ReadHostFile(trace);
    EXPECT_EQ(written.rfind("3000 version -> 5.0\n", 0), 0u) << written.substr(0, 40);
    EXPECT_EQ(LastLine(written), "4CFF exit code 255");
    for (size_t k = 0; k < c.copiesBefore; ++k)
      EXPECT_EQ(ws.Copy(run, k), col.catalogues[k].converted) << "copy " << k;
  }
}

// A 16 KiB file system, three quarters full, holds less than a run's trace; /dev/full takes
// nothing.
TEST(TraceFile, ATraceCutShortIsSaidAndTheStatusIsNotZero) {
  Workspace ws;
  const Collection& col = ws.collection();
  Workspace::Case small = ws.NewCase("small-disc");
  const std::string disc = small.dir + "/disc";
  std::filesystem::create_directory(disc);
  const bool mounted = mount("tmpfs", disc.c_str(), "tmpfs", 0, "size=16k") == 0;
  if (mounted) WriteHostFile(disc + "/filler", std::string(12 * 1024, 'f'));
  struct Case {
    std::string trace;
    std::string reason;
  };
  std::vector<Case> cases = {{"/dev/full", "No space left on device"}};
  if (mounted) cases.push_back({disc + "/trace", "No space left on device"});
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    Workspace::Case run = ws.NewCase("cut" + std::to_string(n++));
    const ChildResult r = RunCatconv(ws.Args(run, {"--trace", c.trace}), run.dir);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "catconv: the trace file " + c.trace +
                         " could not be written whole: " + c.reason + "\n");
    // The run itself went as every run goes.
    for (size_t k = 0; k < col.catalogues.size(); ++k)
      EXPECT_EQ(ws.Copy(run, k), col.catalogues[k].converted) << "copy " << k;
  }
  if (mounted) {
    EXPECT_EQ(ReadHostFile(disc + "/trace").rfind("3000 version -> 5.0\n", 0), 0u);
    umount2(disc.c_str(), MNT_DETACH);
  } else {
    GTEST_SKIP() << "no tmpfs could be mounted here; /dev/full alone was tried";
  }
}

}  // namespace
}  // namespace faults
