// SPDX-License-Identifier: GPL-3.0-or-later
// Every file call of a good run, failed in turn: the run must end with status 255 and exactly
// one report of that failure, keep every copy finished before it intact, and leave in the copy
// being written exactly what was converted before the failure.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <sstream>

#include "child_run.h"
#include "collection.h"
#include "report_shape.h"
#include "trace_calls.h"
#include "workspace.h"

namespace faults {
namespace {

constexpr int kCodes[] = {2, 3, 4, 5, 6};

// The file that the nth open (1-based) of a run concerns: malvorin.dat, the list, then the
// catalogues on the medium in list order.
std::string OpenedName(const Collection& c, int nth) {
  if (nth == 1) return "MALVORIN.DAT";
  if (nth == 2) return "E:DIR";
  return "E:" + c.catalogues[static_cast<size_t>(nth - 3)].listed;
}

class FaultMatrix : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { Start(false); }
  static void Start(bool image) {
    ws_ = std::make_unique<Workspace>(image);
    if (!ws_->ok()) return;
    Workspace::Case c = ws_->NewCase("good");
    ChildResult r = RunCatconv(ws_->Args(c, {"--trace", c.dir + "/trace"}), c.dir);
    goodStatus_ = r.status;
    goodErr_ = r.err;
    goodCopies_.clear();
    for (size_t i = 0; i < ws_->collection().catalogues.size(); ++i)
      goodCopies_.push_back(ws_->Copy(c, i).value_or("<missing>"));
    calls_ = TracedCalls(ReadHostFile(c.dir + "/trace"));
  }
  static void TearDownTestSuite() { ws_.reset(); }

  void SetUp() override {
    if (!ws_->ok()) GTEST_SKIP() << "no ISO 9660 image could be made (xorriso)";
    ASSERT_EQ(goodStatus_, 0) << goodErr_;
    ASSERT_EQ(goodErr_, "");
    for (size_t i = 0; i < goodCopies_.size(); ++i)
      ASSERT_EQ(goodCopies_[i], ws_->collection().catalogues[i].converted) << "copy " << i;
  }

  // Index in the trace of the nth call of fn, and how many creates came before it.
  static size_t CallIndex(int fn, int nth) {
    int seen = 0;
    for (size_t i = 0; i < calls_.size(); ++i)
      if (calls_[i].function == fn && ++seen == nth) return i;
    return calls_.size();
  }
  static int CreatesBefore(size_t index) {
    int n = 0;
    for (size_t i = 0; i < index; ++i) n += calls_[i].function == 0x3C;
    return n;
  }
  static int Calls(int fn) {
    int n = 0;
    for (const TracedCall& c : calls_) n += c.function == fn;
    return n;
  }

  // What copy k holds after a run whose only failure is the call at index, while it is the
  // copy being written. A refused write leaves the blocks written before it; a refused read of
  // its catalogue leaves the entries whose line ends were read before it (reading is lazy and
  // termination writes out what was converted); any other failure comes when it is complete.
  static std::string InProgress(size_t index, size_t k) {
    const Catalogue& cat = ws_->collection().catalogues[k];
    const TracedCall& failed = calls_[index];
    long before = 0;
    for (size_t i = 0; i < index; ++i)
      if (calls_[i].function == failed.function && calls_[i].file == failed.file)
        before += failed.function == 0x40 ? 1 : calls_[i].result;
    if (failed.function == 0x40 && failed.file == cat.listed)
      return cat.converted.substr(0, static_cast<size_t>(before) * 128);
    if (failed.function == 0x3F && failed.file == "E:" + cat.listed) {
      size_t lineEnd = 0, convertedEnd = 0;
      for (size_t cr; (cr = cat.content.find('\r', lineEnd)) != std::string::npos &&
                      static_cast<long>(cr) < before;
           lineEnd = cr + 2)
        convertedEnd = cat.converted.find("\r\n", convertedEnd) + 2;
      return cat.converted.substr(0, convertedEnd);
    }
    return cat.converted;
  }

  // The copies after a run that failed after `created` creates: those finished before are
  // intact, the one being written holds exactly `last`, none later exists.
  static std::string CheckCopies(const Workspace::Case& c, int created, const std::string& last) {
    std::ostringstream why;
    for (size_t i = 0; i < goodCopies_.size(); ++i) {
      std::optional<std::string> copy = ws_->Copy(c, i);
      int k = static_cast<int>(i);
      if (k >= created) {
        if (copy) why << " copy " << i << " exists;";
      } else if (!copy) {
        why << " copy " << i << " missing;";
      } else if (*copy != (k < created - 1 ? goodCopies_[i] : last)) {
        why << " copy " << i << " holds " << copy->size() << " bytes, not "
            << (k < created - 1 ? goodCopies_[i] : last).size() << " of its good content"
            << (goodCopies_[i].rfind(*copy, 0) == 0 ? "" : " (not even a prefix)") << ";";
      }
    }
    if (ReadHostFile(c.current + "/malvorin.dat") != ws_->collection().exemptions)
      why << " malvorin.dat changed;";
    return why.str();
  }

  // Runs every call of fn failed in turn, in parallel, and checks each run.
  void EveryCallFailedInTurn(int fn);

  static inline std::unique_ptr<Workspace> ws_;
  static inline int goodStatus_ = -1;
  static inline std::string goodErr_;
  static inline std::vector<std::string> goodCopies_;
  static inline std::vector<TracedCall> calls_;
};

std::string Describe(const ChildResult& r) {
  std::ostringstream s;
  s << "status " << r.status << (r.timedOut ? " (timed out)" : "")
    << (r.signal ? " signal " + std::to_string(r.signal) : "") << ", stderr [" << r.err << "]";
  return s.str();
}

void FaultMatrix::EveryCallFailedInTurn(int fn) {
  const int calls = Calls(fn);
  ASSERT_GT(calls, 0);
  std::mutex mu;
  std::vector<std::string> failures;
  ForEachInParallel(static_cast<size_t>(calls), [&](size_t i) {
    const int nth = static_cast<int>(i) + 1;
    const int code = kCodes[(fn + nth) % 5];
    std::string rule = Hex2(fn) + ":" + std::to_string(nth) + ":" + std::to_string(code);
    Workspace::Case c = ws_->NewCase("fail-" + Hex2(fn) + "-" + std::to_string(nth));
    ChildResult r = RunCatconv(ws_->Args(c, {"--fail", rule}), c.dir);
    std::ostringstream why;
    if (r.status != 255) why << " exit " << Describe(r) << ";";
    if (!r.out.empty()) why << " stdout [" << r.out << "];";
    ParseResult p = ParseReports(r.err);
    if (!p.ok()) {
      why << " stderr malformed: " << p.error << " [" << r.err << "];";
    } else if (p.reports.size() != 1) {
      why << " " << p.reports.size() << " reports [" << r.err << "];";
    } else {
      const Report& rep = p.reports[0];
      if (rep.kind != Report::Kind::kDos || rep.dosCode != code || rep.dosFunction != fn)
        why << " not the report of the failed call [" << r.err << "];";
      const TracedCall& call = calls_[CallIndex(fn, nth)];
      if (rep.name.empty() || rep.name != call.file)
        why << " names [" << rep.name << "], not [" << call.file << "];";
      if (fn == 0x3D && rep.name != OpenedName(ws_->collection(), nth))
        why << " names " << rep.name << ";";
    }
    const size_t index = CallIndex(fn, nth);
    const int created = CreatesBefore(index);
    why << CheckCopies(c, created, created > 0 ? InProgress(index, created - 1) : "");
    if (!why.str().empty()) {
      std::lock_guard<std::mutex> lock(mu);
      failures.push_back("--fail " + rule + ":" + why.str());
    }
  });
  EXPECT_TRUE(ws_->SourceUnchanged());
  RecordProperty("runs", calls);
  for (size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
  EXPECT_EQ(failures.size(), 0u) << "of " << calls << " runs";
}

TEST_P(FaultMatrix, EveryCallFailedInTurnLosesNothing) {
  EveryCallFailedInTurn(GetParam());
}

INSTANTIATE_TEST_SUITE_P(FileFunctions, FaultMatrix,
                         ::testing::Values(0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x42),
                         [](const auto& info) { return "Function" + Hex2(info.param); });

// The same with the medium an ISO 9660 image: its files are read through the image.
class FaultMatrixOnImage : public FaultMatrix {
 protected:
  static void SetUpTestSuite() { Start(true); }
};

TEST_P(FaultMatrixOnImage, EveryCallFailedInTurnLosesNothing) {
  EveryCallFailedInTurn(GetParam());
}

INSTANTIATE_TEST_SUITE_P(FileFunctions, FaultMatrixOnImage,
                         ::testing::Values(0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x42),
                         [](const auto& info) { return "Function" + Hex2(info.param); });

// An open for reading may be continued. Going on, the file stays closed: the next look at it
// is the fatal "No reset/rewrite" naming it; a catalogue that could not be opened still gets
// its copy, empty.
class ContinuedOpen : public FaultMatrix {};

TEST_F(ContinuedOpen, EveryRefusedOpenGoesOnClosedThenStopsAtItsFirstLook) {
  const int opens = Calls(0x3D);
  ASSERT_EQ(opens, 2 + static_cast<int>(goodCopies_.size()));
  std::mutex mu;
  std::vector<std::string> failures;
  ForEachInParallel(static_cast<size_t>(opens), [&](size_t i) {
    const int nth = static_cast<int>(i) + 1;
    const int code = kCodes[i % 5];
    std::string rule = "3D:" + std::to_string(nth) + ":" + std::to_string(code);
    Workspace::Case c = ws_->NewCase("continue-" + std::to_string(nth));
    ChildResult r = RunCatconvOnTerminal(ws_->Args(c, {"--fail", rule}));
    std::string name = OpenedName(ws_->collection(), nth);
    std::ostringstream why;
    if (r.status != 255) why << " exit " << Describe(r) << ";";
    if (r.questions != 1) why << " " << r.questions << " questions;";
    ParseResult p = ParseReports(r.err, true);
    if (!p.ok()) {
      why << " stderr malformed: " << p.error << " [" << r.err << "];";
    } else if (p.reports.size() != 2) {
      why << " " << p.reports.size() << " reports [" << r.err << "];";
    } else {
      const Report& refused = p.reports[0];
      const Report& closed = p.reports[1];
      if (refused.kind != Report::Kind::kDos || refused.dosCode != code ||
          refused.dosFunction != 0x3D || refused.name != name || !refused.continued)
        why << " first report is not the continued open of " << name << ";";
      if (closed.kind != Report::Kind::kIo || closed.ioCode != 4 || closed.name != name ||
          closed.continued)
        why << " second report is not No reset/rewrite of " << name << ";";
    }
    // Opens 1 and 2 (malvorin.dat, the list) come before any create.
    int created = nth <= 2 ? 0 : nth - 2;
    why << CheckCopies(c, created, "");
    if (!why.str().empty()) {
      std::lock_guard<std::mutex> lock(mu);
      failures.push_back("--fail " + rule + " continued:" + why.str());
    }
  });
  RecordProperty("runs", opens);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// An open for reading that DOS 3 refuses with error 1 (the sharing byte unknown, as on a
// network that has no sharing) is made again without it; only a second refusal counts.
class OpenRetry : public FaultMatrix {};

TEST_F(OpenRetry, ErrorOneIsRetriedWithoutSharingOnce) {
  const int opens = Calls(0x3D);
  for (int nth = 1; nth <= opens; ++nth) {
    SCOPED_TRACE("open " + std::to_string(nth));
    Workspace::Case once = ws_->NewCase("retry-" + std::to_string(nth));
    ChildResult r = RunCatconv(ws_->Args(once, {"--fail", "3D20:" + std::to_string(nth) + ":1",
                                                "--trace", once.dir + "/trace"}),
                               once.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CheckCopies(once, static_cast<int>(goodCopies_.size()), goodCopies_.back()), "");
    const std::vector<TracedCall> calls = TracedCalls(ReadHostFile(once.dir + "/trace"));
    size_t failed = 0;
    while (failed < calls.size() && !calls[failed].injected) ++failed;
    ASSERT_LT(failed + 1, calls.size());
    EXPECT_EQ(calls[failed + 1].function, 0x3D);
    EXPECT_EQ(calls[failed + 1].file, calls[failed].file);

    Workspace::Case twice = ws_->NewCase("retry-twice-" + std::to_string(nth));
    // Only the retry opens with access 00h: it is the first such call.
    r = RunCatconv(
        ws_->Args(twice, {"--fail", "3D20:" + std::to_string(nth) + ":1", "--fail", "3D00:1:1"}),
        twice.dir);
    EXPECT_EQ(r.status, 255);
    ParseResult p = ParseReports(r.err);
    ASSERT_TRUE(p.ok()) << p.error;
    ASSERT_EQ(p.reports.size(), 1u) << r.err;
    EXPECT_EQ(p.reports[0].dosCode, 1);
    EXPECT_EQ(p.reports[0].dosFunction, 0x3D);
    EXPECT_EQ(p.reports[0].name, OpenedName(ws_->collection(), nth));

    // DOS 2 knows no sharing: the open asks for none, and error 1 is final.
    Workspace::Case dos2 = ws_->NewCase("retry-dos2-" + std::to_string(nth));
    r = RunCatconv(
        ws_->Args(dos2, {"--dos-version", "2.11", "--fail", "3D00:" + std::to_string(nth) + ":1"}),
        dos2.dir);
    EXPECT_EQ(r.status, 255);
    p = ParseReports(r.err);
    ASSERT_TRUE(p.ok()) << p.error;
    ASSERT_EQ(p.reports.size(), 1u) << r.err;
    EXPECT_EQ(p.reports[0].dosCode, 1);
    EXPECT_EQ(p.reports[0].name, OpenedName(ws_->collection(), nth));
  }
}

}  // namespace
}  // namespace faults
