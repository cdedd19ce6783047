// SPDX-License-Identifier: GPL-3.0-or-later
// A refused write of standard output. To a disk file its buffer goes out when the run closes
// its files, after every copy is complete; to a device it goes out at the end of each write
// statement, before the first catalogue is opened. Either way the report names no file, since
// the standard files have no name, and the run ends with status 255.
#include <gtest/gtest.h>

#include "child_run.h"
#include "report_shape.h"
#include "trace_calls.h"
#include "workspace.h"

namespace faults {
namespace {

TEST(StandardOutputRefused, IsFatalAndNamesNoFile) {
  Workspace ws;
  const std::vector<std::string> words = {"E", "x", "y"};
  const std::string lines = "Character ignored: x\r\nCharacter ignored: y\r\n";
  for (const std::string device : {"", "/dev/null"}) {
    SCOPED_TRACE(device.empty() ? "to a file" : "to " + device);
    Workspace::Case good = ws.NewCase("stdout-good" + std::to_string(device.size()));
    ChildResult r =
        RunCatconv(ws.Args(good, {"--trace", good.dir + "/trace"}, words), good.dir, 120, device);
    ASSERT_EQ(r.status, 0) << r.err;
    if (device.empty()) {
      ASSERT_EQ(r.out, lines);
    }
    const std::vector<TracedCall> calls = TracedCalls(ReadHostFile(good.dir + "/trace"));
    int writes = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].function != 0x40 || calls[i].handle != 1) continue;
      ++writes;
      int creates = 0;
      for (size_t j = 0; j < i; ++j) creates += calls[j].function == 0x3C;
      const std::string rule = "40:" + std::to_string(Ordinal(calls, i)) + ":5";
      Workspace::Case c =
          ws.NewCase("stdout-" + rule.substr(3, rule.size() - 5) + std::to_string(device.size()));
      ChildResult failed = RunCatconv(ws.Args(c, {"--fail", rule}, words), c.dir, 120, device);
      SCOPED_TRACE(rule);
      EXPECT_EQ(failed.status, 255);
      ParseResult p = ParseReports(failed.err);
      ASSERT_TRUE(p.ok()) << p.error;
      ASSERT_EQ(p.reports.size(), 1u) << failed.err;
      EXPECT_EQ(p.reports[0].kind, Report::Kind::kDos);
      EXPECT_EQ(p.reports[0].dosFunction, 0x40);
      EXPECT_EQ(p.reports[0].name, "");
      if (device.empty()) {
        EXPECT_EQ(failed.out, "");
      }
      // The copies made before the refused write are complete; none is begun after it.
      for (size_t k = 0; k < ws.collection().catalogues.size(); ++k) {
        if (static_cast<int>(k) < creates) {
          EXPECT_EQ(ws.Copy(c, k), ws.collection().catalogues[k].converted) << "copy " << k;
        } else {
          EXPECT_FALSE(ws.Copy(c, k)) << "copy " << k;
        }
      }
      EXPECT_EQ(creates, device.empty() ? 3 : 0);
    }
    EXPECT_EQ(writes, device.empty() ? 1 : 2);
  }
}

// /dev/full refuses every write with "no space": a device has no disc to fill, so that is a
// write fault, reported, and never the short count that a device's writer would not look at.
TEST(StandardOutputRefused, ByADeviceIsAWriteFault) {
  Workspace ws;
  Workspace::Case c = ws.NewCase("stdout-full");
  const ChildResult r = RunCatconv(ws.Args(c, {}, {"E", "x"}), c.dir, 120, "/dev/full");
  EXPECT_EQ(r.status, 255);
  ParseResult p = ParseReports(r.err);
  ASSERT_TRUE(p.ok()) << p.error;
  ASSERT_EQ(p.reports.size(), 1u) << r.err;
  EXPECT_EQ(p.reports[0].dosFunction, 0x40);
  EXPECT_EQ(p.reports[0].dosCode, 29);
  EXPECT_EQ(p.reports[0].name, "");
}

}  // namespace
}  // namespace faults
