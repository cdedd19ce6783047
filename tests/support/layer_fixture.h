// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drive E on a temporary directory and a way to run DOS calls on it.
#include <gtest/gtest.h>

#include <functional>

#include "support/machine_run.h"
#include "support/temp_dir.h"

namespace dostest {

class LayerTest : public ::testing::Test {
 protected:
  LayerTest() {
    config.drives['E'] = dir.Path();
    config.currentDirectory = cwd.Path();
  }

  // Runs `body` as the program's entry; the status of the run.
  support::RunOutput Run(const std::function<void(support::DosCalls&)>& body,
                         const std::string& input = "") {
    return support::RunEntry(
        config,
        [&](dos::Machine& m, const dos::EntryState& e) {
          support::DosCalls dos(m, e);
          body(dos);
        },
        input);
  }

  support::TempDir dir;  // drive E
  support::TempDir cwd;  // drive C
  dos::MachineConfig config;
};

// Carry clear and AX as given.
#define EXPECT_OK(regs, value)        \
  do {                                \
    const dos::Registers r_ = (regs); \
    EXPECT_FALSE(r_.carry);           \
    EXPECT_EQ(r_.ax, (value));        \
  } while (0)
// Carry set with DOS error `code`.
#define EXPECT_DOS_ERROR(regs, code)  \
  do {                                \
    const dos::Registers r_ = (regs); \
    EXPECT_TRUE(r_.carry);            \
    EXPECT_EQ(r_.ax, (code));         \
  } while (0)

}  // namespace dostest
