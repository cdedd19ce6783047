// SPDX-License-Identifier: GPL-3.0-or-later
// Writing integers: the decimal text, the field, the continuable W and T.
#include <gtest/gtest.h>

#include <climits>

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

struct WriteCase {
  int32_t value;
  uint8_t width;
  std::string text;  // what the field holds
  int reports;       // W reports, each answered with Y
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.value << " width " << int{c.width};
}

const WriteCase kWrites[] = {
    {0, 1, "0", 0},
    {-5, 1, "-5", 0},
    {INT32_MIN, 1, "-2147483648", 0},
    {INT32_MAX, 1, "2147483647", 0},
    {42, 5, "   42", 0},
    {-42, 5, "  -42", 0},
    {123, 2, "123", 0},
    {5, 0, "5", 1},
    {-7, 0, "-7", 1},
    {5, 255, std::string(254, ' ') + "5", 0},
    {INT32_MIN, 12, " -2147483648", 0},
    // Every place of the ten-digit split.
    {1000000000, 1, "1000000000", 0},
    {1999999999, 1, "1999999999", 0},
    {100000000, 1, "100000000", 0},
    {99999999, 1, "99999999", 0},
    {100010001, 1, "100010001", 0},
    {1234567890, 1, "1234567890", 0},
    {10000, 1, "10000", 0},
    {9999, 1, "9999", 0},
    {-1002003004, 1, "-1002003004", 0},
    {10, 1, "10", 0},
};

class WriteIntegerTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteIntegerTest, FieldInTheFile) {
  const WriteCase& c = GetParam();
  Scratch s;
  textio_test::Outcome o = textio_test::RunAnswering(
      s,
      [&](rt::Program& p) {
        rt::Frame frame(p, 4);
        textio::FileVar f = OpenText(p, frame, 0, "out.txt", Mode::kWrite);
        textio::BeginWriteLine(p);
        textio::SelectFile(p, f);
        textio::WriteInteger(p, c.value, c.width);
        textio::EndStatement(p);
        textio::CloseScopeFiles(p, frame);
      },
      std::string(2, 'Y'));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Count(o.err, "Error W"), static_cast<size_t>(c.reports)) << o.err;
  EXPECT_EQ(s.Read("OUT.TXT"), c.text + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Numbers, WriteIntegerTest, testing::ValuesIn(kWrites));

struct TextCase {
  int32_t value;
  uint8_t capacity;
  std::string text;  // the text built, after Y where T was reported
  bool reported;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.value << " capacity " << int{c.capacity};
}

const TextCase kTexts[] = {
    {7, 1, "7", false},
    {12345, 5, "12345", false},
    {12345, 3, "123", true},
    {-5, 1, "-", true},
    {-5, 2, "-5", false},
    {-1, 0, "", true},
    {INT32_MIN, 11, "-2147483648", false},
    {INT32_MIN, 10, "-214748364", true},
};

class IntegerToTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(IntegerToTextTest, TextWithinCapacity) {
  const TextCase& c = GetParam();
  Scratch s;
  uint8_t out[256] = {};
  std::fill(std::begin(out), std::end(out), 0xEE);
  textio_test::Outcome o = textio_test::RunAnswering(
      s, [&](rt::Program& p) { textio::IntegerToText(p, c.value, c.capacity, out); }, "Y");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(Count(o.err, "Error T"), c.reported ? 1u : 0u) << o.err;
  EXPECT_EQ(rt::View(out), c.text);
  EXPECT_EQ(out[c.capacity + 1], 0xEE) << "wrote past the capacity";
}

INSTANTIATE_TEST_SUITE_P(Numbers, IntegerToTextTest, testing::ValuesIn(kTexts));

// Without a user to answer, T ends the run.
TEST(IntegerToTextTest, TWithoutQuestionIsFatal) {
  Scratch s;
  uint8_t out[4];
  bool returned = false;
  textio_test::Outcome o = s.Run([&](rt::Program& p) {
    textio::IntegerToText(p, 1234, 3, out);
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(Count(o.err, "Error T"), 1u);
}

}  // namespace
