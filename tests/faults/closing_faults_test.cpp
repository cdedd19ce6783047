// SPDX-License-Identifier: GPL-3.0-or-later
// Failures while a run that has already failed closes its files: a write or close refused
// during that closing, or a disc that is full when the last buffer of a copy goes out. Each is
// reported too, the closing starts over without repeating what failed, and the copies hold
// exactly what reached the disc.
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

#include "child_run.h"
#include "report_shape.h"
#include "trace_calls.h"
#include "workspace.h"

namespace faults {
namespace {

struct TracedRun {
  ChildResult result;
  std::vector<TracedCall> calls;
  std::vector<std::optional<std::string>> copies;
};

TracedRun Traced(const Workspace& ws, const std::string& name,
                 const std::vector<std::string>& options) {
  Workspace::Case c = ws.NewCase(name);
  std::vector<std::string> args = options;
  args.insert(args.end(), {"--trace", c.dir + "/trace"});
  TracedRun run{RunCatconv(ws.Args(c, args), c.dir), {}, {}};
  run.calls = TracedCalls(ReadHostFile(c.dir + "/trace"));
  for (size_t i = 0; i < ws.collection().catalogues.size(); ++i)
    run.copies.push_back(ws.Copy(c, i));
  return run;
}

size_t Injected(const std::vector<TracedCall>& calls, size_t from = 0) {
  for (size_t i = from; i < calls.size(); ++i)
    if (calls[i].injected) return i;
  return calls.size();
}

// Whether, after the call at index, the run called fn on the same file again.
bool Repeated(const std::vector<TracedCall>& calls, size_t index) {
  for (size_t i = index + 1; i < calls.size(); ++i)
    if (calls[i].function == calls[index].function && calls[i].file == calls[index].file)
      return true;
  return false;
}

// The two reports: the refused read, then the failure met while closing.
std::string CheckReports(const ChildResult& r, const TracedCall& read, const Report& second) {
  std::ostringstream why;
  if (r.status != 255) why << " status " << r.status << (r.timedOut ? " (timed out)" : "") << ";";
  ParseResult p = ParseReports(r.err);
  if (!p.ok()) return why.str() + " stderr malformed: " + p.error + " [" + r.err + "];";
  if (p.reports.size() != 2) {
    why << " " << p.reports.size() << " reports [" << r.err << "];";
    return why.str();
  }
  const Report& first = p.reports[0];
  if (first.kind != Report::Kind::kDos || first.dosFunction != 0x3F || first.name != read.file)
    why << " first report is not the refused read [" << r.err << "];";
  const Report& got = p.reports[1];
  if (got.kind != second.kind || got.dosFunction != second.dosFunction ||
      got.dosCode != second.dosCode || got.ioCode != second.ioCode || got.name != second.name)
    why << " second report is not the failure while closing [" << r.err << "];";
  return why.str();
}

TEST(FailureWhileClosing, IsReportedAndTheClosingStartsOverWithoutRepeatingIt) {
  Workspace ws;
  const Collection& col = ws.collection();
  TracedRun good = Traced(ws, "good", {});
  ASSERT_EQ(good.result.status, 0) << good.result.err;
  int reads = 0;
  for (const TracedCall& c : good.calls) reads += c.function == 0x3F;
  ASSERT_GT(reads, 100);

  std::mutex mu;
  std::vector<std::string> failures;
  int runs = 0;
  ForEachInParallel(static_cast<size_t>(reads), [&](size_t i) {
    const std::string read = "3F:" + std::to_string(i + 1) + ":5";
    const std::string tag = "read" + std::to_string(i + 1);
    std::vector<std::string> problems;
    int made = 1;
    TracedRun first = Traced(ws, tag, {"--fail", read});
    const size_t failed = Injected(first.calls);
    if (first.result.status != 255 || failed == first.calls.size()) {
      problems.push_back(" the refused read alone: status " + std::to_string(first.result.status));
    }
    long written = 0;  // bytes on the disc when the closing starts
    for (size_t j = 0; j < failed && j < first.calls.size(); ++j)
      if (first.calls[j].function == 0x40) written += first.calls[j].result;

    // Every write and close of the closing, refused in turn.
    for (size_t j = failed + 1; j < first.calls.size(); ++j) {
      const TracedCall& call = first.calls[j];
      // The report itself goes to handle 2, which names no file; its writes are not looked at.
      if ((call.function != 0x40 && call.function != 0x3E) || call.file.empty()) continue;
      const int code = 2 + static_cast<int>(j % 5);
      const std::string rule = Hex2(call.function) + ":" + std::to_string(Ordinal(first.calls, j)) +
                               ":" + std::to_string(code);
      TracedRun second = Traced(ws, tag + "-" + rule.substr(0, 2) + std::to_string(j),
                                {"--fail", read, "--fail", rule});
      ++made;
      Report expected;
      expected.kind = Report::Kind::kDos;
      expected.dosFunction = call.function;
      expected.dosCode = code;
      expected.name = call.file;
      std::string why = CheckReports(second.result, first.calls[failed], expected);
      const size_t again = Injected(second.calls, Injected(second.calls) + 1);
      if (again == second.calls.size() || Repeated(second.calls, again))
        why += " the refused " + rule.substr(0, 2) + " was repeated;";
      for (size_t k = 0; k < col.catalogues.size(); ++k) {
        std::optional<std::string> want = first.copies[k];
        // A refused write leaves what the blocks before it put on the disc.
        if (call.function == 0x40 && call.file == col.catalogues[k].listed && want) {
          long blocks = 0;
          for (size_t w = 0; w < j; ++w)
            blocks += first.calls[w].function == 0x40 && first.calls[w].file == call.file;
          want = want->substr(0, static_cast<size_t>(blocks) * 128);
        }
        if (second.copies[k] != want) why += " copy " + std::to_string(k) + " differs;";
      }
      if (!why.empty()) problems.push_back(" with --fail " + rule + ":" + why);
    }

    // The disc is full just when the closing writes the last buffer of the copy.
    size_t flush = failed + 1;
    while (flush < first.calls.size() &&
           (first.calls[flush].function != 0x40 || first.calls[flush].file.empty()))
      ++flush;
    if (flush < first.calls.size()) {
      TracedRun full =
          Traced(ws, tag + "-full", {"--fail", read, "--free", "C=" + std::to_string(written)});
      ++made;
      Report expected;
      expected.kind = Report::Kind::kIo;
      expected.ioCode = 10;
      expected.name = first.calls[flush].file;
      std::string why = CheckReports(full.result, first.calls[failed], expected);
      std::string onDisc;
      for (const auto& copy : full.copies) onDisc += copy.value_or("");
      if (onDisc != col.Output().substr(0, static_cast<size_t>(written)))
        why += " the disc holds " + std::to_string(onDisc.size()) + " bytes, not " +
               std::to_string(written) + ";";
      int writes = 0;
      for (size_t j = Injected(full.calls) + 1; j < full.calls.size(); ++j)
        writes += full.calls[j].function == 0x40 && full.calls[j].file == expected.name;
      if (writes != 1) why += " " + std::to_string(writes) + " writes of the full copy;";
      if (!why.empty()) problems.push_back(" with --free C=" + std::to_string(written) + ":" + why);
    }
    std::lock_guard<std::mutex> lock(mu);
    runs += made;
    for (const std::string& p : problems) failures.push_back("--fail " + read + p);
  });
  for (size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
  EXPECT_EQ(failures.size(), 0u) << "of " << runs << " runs";
  EXPECT_GT(runs, 2 * reads);
  RecordProperty("runs", runs);
  EXPECT_TRUE(ws.SourceUnchanged());
}

}  // namespace
}  // namespace faults
