// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz targets' corpora, replayed by the ordinary build: every input the fuzzers keep (and
// every crash they found, once it is fixed) stays a test here, with the same checks.
#include <gtest/gtest.h>

#include <filesystem>

#include "collection.h"
#include "fuzz_inputs.h"

namespace faults {
namespace {

struct Target {
  const char* name;
  std::string (*check)(Sandbox&, const uint8_t*, size_t);
};

std::string FileName(Sandbox&, const uint8_t* data, size_t size) {
  return FileNameProblem(data, size);
}

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EveryInputRunsAsARunMust) {
  const std::filesystem::path dir =
      std::filesystem::path(CATCONV_SOURCE_DIR) / "fuzz" / "corpus" / GetParam().name;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  Sandbox sandbox;
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string bytes = ReadHostFile(entry.path());
    const std::string problem =
        GetParam().check(sandbox, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(problem, "") << entry.path();
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
  RecordProperty("inputs", inputs);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzCorpus,
    ::testing::Values(Target{"file_name", FileName}, Target{"text_reading", TextReadingProblem},
                      Target{"collection", CollectionProblem}, Target{"image", ImageProblem},
                      Target{"media", MediaProblem}, Target{"terminal", TerminalProblem}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
