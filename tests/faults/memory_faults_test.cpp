// SPDX-License-Identifier: GPL-3.0-or-later
// Memory that DOS refuses. The heap takes the smaller block DOS offers with error 8 and goes on;
// a refusal that offers no smaller block, a second refusal, or a refused resize at start-up
// ends the run with one report and nothing written.
#include <gtest/gtest.h>

#include "child_run.h"
#include "report_shape.h"
#include "workspace.h"

namespace faults {
namespace {

struct MemoryCase {
  std::vector<std::string> options;
  char letter;  // the report's letter, or 0 for a good run
};

TEST(MemoryRefused, EndsAsTheHeapAndStartUpDescribe) {
  Workspace ws;
  const MemoryCase cases[] = {
      // 24 KiB leave less than the 4 KiB the heap asks for first: DOS offers what is free.
      {{"--memory", "24"}, 0},
      {{"--memory", "22"}, 0},
      {{"--memory", "24", "--fail", "48:2:8"}, 'H'},
      {{"--memory", "24", "--fail", "48:2:5"}, 'H'},
      // With plenty free, a refusal with error 8 offers a block no smaller than asked for.
      {{"--fail", "48:1:8"}, 'H'},
      {{"--fail", "48:1:5"}, 'H'},
      {{"--fail", "4A:1:8"}, 'I'},
      {{"--fail", "4A:1:5"}, 'I'},
  };
  int n = 0;
  for (const MemoryCase& mc : cases) {
    Workspace::Case c = ws.NewCase("memory-" + std::to_string(n++));
    ChildResult r = RunCatconv(ws.Args(c, mc.options), c.dir);
    SCOPED_TRACE(::testing::PrintToString(mc.options));
    EXPECT_EQ(r.out, "");
    if (mc.letter == 0) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      for (size_t i = 0; i < ws.collection().catalogues.size(); ++i)
        EXPECT_EQ(ws.Copy(c, i), ws.collection().catalogues[i].converted) << "copy " << i;
      continue;
    }
    EXPECT_EQ(r.status, 255);
    ParseResult p = ParseReports(r.err);
    ASSERT_TRUE(p.ok()) << p.error << " [" << r.err << "]";
    ASSERT_EQ(p.reports.size(), 1u) << r.err;
    EXPECT_EQ(p.reports[0].kind, Report::Kind::kPlain);
    EXPECT_EQ(p.reports[0].letter, mc.letter);
    for (size_t i = 0; i < ws.collection().catalogues.size(); ++i)
      EXPECT_FALSE(ws.Copy(c, i)) << "copy " << i;
  }
}

}  // namespace
}  // namespace faults
