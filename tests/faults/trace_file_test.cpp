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
  // A trace file that nothing held before is the trace, whole, to the end of the run.
  Workspace::Case run = ws.NewCase("trace-new-copy");
  const std::string trace = run.current + "/" + col.catalogues[1].target;
  const ChildResult r = RunCatconv(ws.Args(run, {"--trace", trace}), run.dir);
  EXPECT_EQ(r.status, 255);
  ParseResult p = ParseReports(r.err);
  ASSERT_TRUE(p.ok()) << p.error;
  ASSERT_EQ(p.reports.size(), 1u) << r.err;
  EXPECT_EQ(p.reports[0].dosFunction, 0x3C);
  EXPECT_EQ(p.reports[0].dosCode, 5);
  const std::string written = ReadHostFile(trace);
  EXPECT_EQ(written.rfind("3000 version -> 5.0\n", 0), 0u) << written.substr(0, 40);
  EXPECT_EQ(LastLine(written), "4CFF exit code 255");
  EXPECT_EQ(ws.Copy(run, 0), col.catalogues[0].converted);
}

// A file of the run named as the trace by mistake, the exemption list or a copy of an earlier
// run, keeps what it held: the program is refused it, and the trace gives way.
TEST(TraceFile, AFileOfTheRunNamedAsTheTraceKeepsWhatItHeld) {
  Workspace ws;
  const Collection& col = ws.collection();
  const struct {
    const char* what;
    int function;
  } cases[] = {{"malvorin.dat", 0x3D}, {"copy", 0x3C}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace::Case run = ws.NewCase(std::string("trace-held-") + c.what);
    const bool copy = std::string(c.what) == "copy";
    const std::string trace =
        run.current + "/" + (copy ? col.catalogues[0].target : std::string("malvorin.dat"));
    if (copy) WriteHostFile(trace, "an earlier run's copy\r\n");
    const std::string before = ReadHostFile(trace);
    const ChildResult r = RunCatconv(ws.Args(run, {"--trace", trace}), run.dir);
    EXPECT_EQ(r.status, 255);
    const std::string said = "catconv: the trace was not written: " + trace +
                             " is a file of the run, and keeps what "
                             "it held\n";
    ASSERT_GE(r.err.size(), said.size());
    EXPECT_EQ(r.err.substr(r.err.size() - said.size()), said);
    ParseResult p = ParseReports(r.err.substr(0, r.err.size() - said.size()));
    ASSERT_TRUE(p.ok()) << p.error;
    ASSERT_EQ(p.reports.size(), 1u) << r.err;
    EXPECT_EQ(p.reports[0].dosFunction, c.function);
    EXPECT_EQ(p.reports[0].dosCode, 5);
    EXPECT_EQ(ReadHostFile(trace), before);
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
  std::vector<Case> cases = {{"/dev/full", "no space left on device"}};
  if (mounted) cases.push_back({disc + "/trace", "no space left on device"});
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
