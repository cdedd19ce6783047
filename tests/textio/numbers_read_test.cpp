// SPDX-License-Identifier: GPL-3.0-or-later
// Reading integers: the syntax, the range, the continuable R and what is left after Y.
#include <gtest/gtest.h>

#include "rt/frame.h"
#include "statements_run_test.h"
#include "textio/file_names.h"
#include "textio/files.h"
#include "textio/numbers.h"
#include "textio/statements.h"

namespace {

using textio_test::Count;
using textio_test::Mode;
using textio_test::OpenText;
using textio_test::Scratch;

constexpr int kEndOfFile = -1;  // the read did not return: the end-of-file error ended the run

struct ReadCase {
  std::string bytes;  // the whole file
  int64_t value;      // the result after every R was answered with Y, or kEndOfFile
  int next;           // the look-ahead after the number
  int reports;        // how many R reports came first
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.bytes);
}

const ReadCase kReads[] = {
    {"  12x\r\n", 12, 'x', 0},
    {"\t-5\r\n", -5, ' ', 0},
    {"+7\r\n", 7, ' ', 0},
    {"007\r\n", 7, ' ', 0},
    {"-0\r\n", 0, ' ', 0},
    {"5-3\r\n", 5, '-', 0},
    {"\r\n\r\n  42\r\n", 42, ' ', 0},
    {"2147483647\r\n", 2147483647, ' ', 0},
    {"-2147483647\r\n", -2147483647, ' ', 0},
    {"2147483648\r\n", 214748364, '8', 1},
    {"-2147483648\r\n", -214748364, '8', 1},
    {"99999999999\r\n", 999999999, '9', 1},
    {"2147483650\r\n", 214748365, '0', 1},
    {"1000000000\r\n", 1000000000, ' ', 0},
    {"x5\r\n", 5, ' ', 1},
    {"xy\r\n", 0, 'y', 1},
    {"- 5\r\n", -5, ' ', 1},
    {"+-3\r\n", 3, ' ', 1},
    {"\f5\r\n", 5, ' ', 1},
    {std::string("\0"
                 "5\r\n",
                 4),
     5, ' ', 1},
    {"42", 42, ' ', 0},
    {"42\x1a", 42, ' ', 0},
    {"7\r\x1a", 7, ' ', 0},
    {"", kEndOfFile, 0, 0},
    {"  \r\n \r\n", kEndOfFile, 0, 0},
    {"  \x1a", kEndOfFile, 0, 0},
    {"\r\n\x1a", kEndOfFile, 0, 1},
};

class ReadIntegerTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadIntegerTest, ValueLookAheadAndReports) {
  const ReadCase& c = GetParam();
  Scratch s;
  s.Write("IN.TXT", c.bytes);
  bool returned = false;
  int32_t value = 0;
  uint8_t next = 0;
  textio_test::Outcome o = textio_test::RunAnswering(
      s,
      [&](rt::Program& p) {
        rt::Frame frame(p, 4);
        textio::FileVar f = OpenText(p, frame, 0, "in.txt", Mode::kRead);
        textio::BeginRead(p);
        textio::SelectFile(p, f);
        value = textio::ReadInteger(p);
        returned = true;
        next = textio::PeekCurrent(p);
        textio::EndStatement(p);
        textio::CloseScopeFiles(p, frame);
      },
      std::string(4, 'Y'));

  EXPECT_EQ(Count(o.err, "Error R"), static_cast<size_t>(c.reports)) << o.err;
  if (c.value == kEndOfFile) {
    EXPECT_FALSE(returned);
    EXPECT_EQ(o.status, 255);
    EXPECT_NE(o.err.find("End-of-fileIN.TXT\r\nError F"), std::string::npos) << o.err;
  } else {
    ASSERT_TRUE(returned) << o.err;
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(Count(o.err, "Error F"), 0u) << o.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Numbers, ReadIntegerTest, testing::ValuesIn(kReads));

// N at the question ends the run there: nothing after the read happens.
TEST(ReadIntegerTest, AnswerNEndsTheRun) {
  Scratch s;
  s.Write("IN.TXT", "x5\r\n");
  bool returned = false;
  textio_test::Outcome o = textio_test::RunAnswering(
      s,
      [&](rt::Program& p) {
        rt::Frame frame(p, 4);
        textio::FileVar f = OpenText(p, frame, 0, "in.txt", Mode::kRead);
        textio::BeginRead(p);
        textio::SelectFile(p, f);
        textio::ReadInteger(p);
        returned = true;
      },
      "N");
  EXPECT_FALSE(returned);
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(Count(o.err, "Error R"), 1u);
}

}  // namespace
