// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs the fuzzers found to crash the command, each run by the command itself: it must end
// as a run ends (or refuse the medium as a usage error), never by a signal or a sanitizer.
#include <gtest/gtest.h>

#include "child_run.h"
#include "report_shape.h"
#include "workspace.h"

namespace faults {
namespace {

std::string Regression(const std::string& file) {
  return std::string(CATCONV_SOURCE_DIR) + "/tests/faults/regressions/" + file;
}

// ISO 9660 images whose directory records run past their sector. Directory readers that trust
// the records copy the identifier from their 2048-byte sector buffer and read past its end
// (libiso9660 did, with strncpy; libisofs trusts record lengths the same way). Each image must
// be refused, or read without the broken record.
// - directory-record-past-its-sector.iso: the root's last record claims an identifier of 95
//   bytes in a record of 95, at byte 1925 of its only sector.
// - root-recorded-empty.iso: the descriptor gives the root a size of 0, its "." record 2048, and
//   a record at byte 1988 claims an identifier of 32 bytes in a record of 48 that ends the
//   sector; the library reads the root by its "." record.
TEST(Regressions, ImageDirectoryRecordPastItsSector) {
  for (const char* image : {"directory-record-past-its-sector.iso", "root-recorded-empty.iso"}) {
    SCOPED_TRACE(image);
    Workspace ws;
    Workspace::Case c = ws.NewCase("regression");
    ChildResult r =
        RunCatconv({"--drive", "C=" + c.current, "--drive", "E=" + Regression(image), "E"}, c.dir);
    EXPECT_EQ(r.signal, 0);
    ASSERT_TRUE(r.status == 0 || r.status == 2 || r.status == 255) << r.status << " " << r.err;
    if (r.status == 2) {
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line, the usage error
    } else {
      EXPECT_TRUE(ParseReports(r.err).ok()) << r.err;
    }
  }
}

}  // namespace
}  // namespace faults
