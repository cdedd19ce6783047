// SPDX-License-Identifier: GPL-3.0-or-later
// A host disc that is really full: the current directory is a small tmpfs of its own (in a
// mount namespace of the run's own, so no privilege is needed), with room for 1 to 30 pages.
// Where the host runs out is up to it; what reaches the disc must still be exactly a prefix
// of a good run's output, reported as for a drive given --free: "Disc full" when the write
// that failed wrote nothing, "Disc write error" when it wrote part of its block.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <sstream>

#include "child_run.h"
#include "stopped_run.h"
#include "workspace.h"

namespace faults {
namespace {

// Mounts a tmpfs of $1 KiB on $2, puts malvorin.dat in, runs catconv there with the medium $4
// as drive E, and copies what the run left to $5. Status 97: no tmpfs could be mounted.
constexpr const char* kScript = R"(
mount -t tmpfs -o "size=$1k" tmpfs "$2" 2>/dev/null || exit 97
cp "$3/malvorin.dat" "$2/" || exit 98
"$6" --drive "C=$2" --drive "E=$4" E
status=$?
cp -p "$2"/* "$5/" 2>/dev/null
exit $status
)";

ChildResult RunOnTmpfs(const Workspace& ws, const Workspace::Case& c, int kib) {
  const std::string mount = c.dir + "/mount";
  std::filesystem::create_directory(mount);
  return RunHostProgram("unshare",
                        {"-Urm", "sh", "-c", kScript, "sh", std::to_string(kib), mount, c.current,
                         ws.source(), c.current, CatconvBinary()},
                        c.dir);
}

TEST(HostDiscFull, WhatReachesTheDiscIsExactlyAPrefixAndSaysSo) {
  Workspace ws;
  Workspace::Case probe = ws.NewCase("probe");
  ChildResult p = RunOnTmpfs(ws, probe, 1024);
  if (p.status == 97 || p.status == 127 || p.status == 1)
    GTEST_SKIP() << "no tmpfs in a mount namespace here: status " << p.status << " " << p.err;
  ASSERT_EQ(p.status, 0) << p.err;
  const Collection& col = ws.collection();
  const std::string output = col.Output();
  ASSERT_EQ(ws.Copy(probe, 0), col.catalogues[0].converted);

  std::mutex mu;
  std::vector<std::string> failures;
  const int kPages = 30;
  ForEachInParallel(kPages, [&](size_t i) {
    const int kib = 4 * (static_cast<int>(i) + 1);
    Workspace::Case c = ws.NewCase("tmpfs-" + std::to_string(kib));
    ChildResult r = RunOnTmpfs(ws, c, kib);
    std::ostringstream why;
    std::string onDisc;
    for (size_t k = 0; k < col.catalogues.size(); ++k) onDisc += ws.Copy(c, k).value_or("");
    const size_t n = onDisc.size();
    if (onDisc != output.substr(0, n)) why << " the disc holds other bytes than the output;";
    why << WhatIsWrongWithStop(col, n, r);
    if (!why.str().empty()) {
      std::lock_guard<std::mutex> lock(mu);
      failures.push_back("tmpfs of " + std::to_string(kib) + " KiB:" + why.str());
    }
  });
  for (const std::string& f : failures) ADD_FAILURE() << f;
  RecordProperty("runs", kPages);
}

}  // namespace
}  // namespace faults
