// SPDX-License-Identifier: GPL-3.0-or-later
// A disc with N bytes free, for every N around each 128-byte boundary of the output and many
// between: what reaches the disc is exactly the first N bytes of a good run's output, and a
// run that could not write everything says so, naming the file, and ends with status 255.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <sstream>

#include "child_run.h"
#include "stopped_run.h"
#include "workspace.h"

namespace faults {
namespace {

// The sizes to try: both sides of every 128-byte block boundary of each copy (the file layer
// writes every copy in blocks of 128 bytes from its start), every 37th byte, and the ends.
std::vector<size_t> FreeSizes(const Collection& c) {
  std::set<size_t> sizes;
  size_t total = c.OutputSize(), start = 0;
  for (const Catalogue& cat : c.catalogues) {
    for (size_t k = 0; k <= cat.converted.size() / 128 + 1; ++k)
      for (int d = -2; d <= 2; ++d) {
        long n = static_cast<long>(start + k * 128) + d;
        if (n >= 0 && static_cast<size_t>(n) <= total + 2) sizes.insert(static_cast<size_t>(n));
      }
    start += cat.converted.size();
  }
  for (size_t n = 0; n <= total; n += 37) sizes.insert(n);
  sizes.insert(total);
  sizes.insert(total + 1);
  sizes.insert(total + 1000);
  return {sizes.begin(), sizes.end()};
}

TEST(DiscFull, EveryFreeSizeKeepsExactlyWhatFits) {
  Workspace ws;
  const Collection& col = ws.collection();
  const std::string output = col.Output();
  const std::vector<size_t> sizes = FreeSizes(col);
  std::mutex mu;
  std::vector<std::string> failures;
  ForEachInParallel(sizes.size(), [&](size_t i) {
    const size_t n = sizes[i];
    Workspace::Case c = ws.NewCase("free-" + std::to_string(n));
    ChildResult r = RunCatconv(ws.Args(c, {"--free", "C=" + std::to_string(n)}), c.dir);
    std::ostringstream why;
    std::string onDisc;
    bool gap = false;
    for (size_t k = 0; k < col.catalogues.size(); ++k) {
      std::optional<std::string> copy = ws.Copy(c, k);
      if (copy && gap) why << " copy " << k << " exists after a missing one;";
      if (!copy) gap = true;
      onDisc += copy.value_or("");
    }
    const size_t expected = std::min(n, output.size());
    if (onDisc != output.substr(0, expected))
      why << " disc holds " << onDisc.size() << " bytes, not the first " << expected << ";";
    why << WhatIsWrongWithStop(col, n, r);
    if (!why.str().empty()) {
      std::lock_guard<std::mutex> lock(mu);
      failures.push_back("--free C=" + std::to_string(n) + ":" + why.str());
    }
  });
  EXPECT_TRUE(ws.SourceUnchanged());
  RecordProperty("runs", static_cast<int>(sizes.size()));
  for (size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
  EXPECT_EQ(failures.size(), 0u) << "of " << sizes.size() << " sizes";
}

}  // namespace
}  // namespace faults
