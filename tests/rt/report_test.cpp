// SPDX-License-Identifier: GPL-3.0-or-later
// The report bytes on handle 2: the DOS error report, numbered I/O errors, every letter.
#include <gtest/gtest.h>

#include <string>

#include "rt/runtime.h"
#include "support/report_texts.h"
#include "support/system_run.h"
#include "textio/io_errors.h"

namespace {

using system_test::Scratch;

constexpr uint32_t kLocation = 0x4F00D;

// A whole run whose body raises one failure; returns what reached handle 2.
std::string Report(const std::function<void(rt::Program&)>& raise, int* status = nullptr) {
  Scratch s;
  bool returned = false;
  auto o = s.Run([&](rt::Program& p) {
    p.CallerLocation = kLocation;
    raise(p);
    returned = true;
  });
  EXPECT_FALSE(returned);
  if (status) *status = o.status;
  EXPECT_EQ(o.status, 255);
  return o.err;
}

// A file block on the heap with a bound name, as the file layer has it, owned by a variable
// at the bottom of the stack.
dos::FarPtr NamedBlock(rt::Program& p, const std::string& name) {
  textio::FileVar f{{static_cast<uint16_t>(p.StackLimit - 256), p.stackSegment}};
  return system_test::Bind(p, f, name).Address();
}

TEST(Reports, ADosErrorShowsCodeFunctionAndName) {
  struct Case {
    uint16_t error, function;
    bool named;
    std::string text;
  };
  const Case cases[] = {
      {2, 0x3D20, true,
       " DOS error code:  2 File not found\r\n  from function: 3D Open\r\nMALVORIN.DAT"},
      {15, 0x3D00, false, " DOS error code: 15\r\n  from function: 3D Open\r\n"},
      {5, 0x4200, true, " DOS error code:  5 Access denied\r\n  from function: 42\r\nE:A.DIR"},
      {4, 0x3C00, true,
       " DOS error code:  4 Too many open files\r\n  from function: 3C Create\r\nE:A.DIR"},
      {3, 0x3E00, false, " DOS error code:  3 Path not found\r\n  from function: 3E Close\r\n"},
      {29, 0x4000, false, " DOS error code: 29\r\n  from function: 40 Write\r\n"},
      {30, 0x3F00, false, " DOS error code: 30\r\n  from function: 3F Read\r\n"},
      {6, 0x5C00, false, " DOS error code:  6\r\n  from function: 5C Lock/unlock\r\n"},
      {18, 0x5600, false, " DOS error code: 18\r\n  from function: 56 Rename\r\n"},
      {1, 0x0A00, false, " DOS error code:  1\r\n  from function: 0A\r\n"},
  };
  for (const Case& c : cases) {
    std::string err = Report([&](rt::Program& p) {
      dos::FarPtr file = c.named ? NamedBlock(p, c.function == 0x3D20 ? "MALVORIN.DAT" : "E:A.DIR")
                                 : dos::FarPtr{};
      p.LastDosError = c.error;
      p.LastDosFunction = c.function;
      textio::ReportIoError(p, 0, false, file);
    });
    EXPECT_EQ(err, "\r\n" + c.text + "\r\nError D at address 4F00D\r\n");
  }
}

TEST(Reports, ANumberedIoErrorAppendsTheNameWithoutSeparator) {
  EXPECT_EQ(
      Report([](rt::Program& p) { textio::ReportIoError(p, 5, false, NamedBlock(p, "E:A.DIR")); }),
      "\r\nEnd-of-fileE:A.DIR\r\nError F at address 4F00D\r\n");
  EXPECT_EQ(Report([](rt::Program& p) { textio::ReportIoError(p, 5, false, {}); }),
            "\r\nEnd-of-file\r\nError F at address 4F00D\r\n");
  // The standard files have no name.
  EXPECT_EQ(Report([](rt::Program& p) { textio::ReportIoError(p, 10, false, p.StdOutput); }),
            "\r\nDisc full\r\nError F at address 4F00D\r\n");
}

TEST(Reports, TheIoErrorTexts) {
  for (uint8_t code = 1; code <= 15; ++code) {
    EXPECT_EQ(textio::IoErrorText(code), support::IoErrorTextOf(code));
  }
  EXPECT_EQ(textio::IoErrorText(16), "");
  EXPECT_EQ(textio::DosErrorName(1), "");
  EXPECT_EQ(textio::DosFunctionName(0x42), "");
}

TEST(Reports, EveryLetterCanBeRaised) {
  for (char letter : std::string("DFHINPRSTVWMO")) {
    EXPECT_EQ(Report([&](rt::Program& p) { rt::RunError(p, letter, false); }),
              std::string("\r\nError ") + letter + " at address 4F00D\r\n");
  }
  // 28 bytes without a message; a message comes first, after its own CR LF.
  EXPECT_EQ(Report([](rt::Program& p) { rt::RunError(p, 'N', false, "? A:B:C"); }),
            "\r\n? A:B:C\r\nError N at address 4F00D\r\n");
  EXPECT_EQ(Report([](rt::Program& p) { rt::RaiseMissingRoutine(p); }),
            "\r\nMissing routine called\r\nError M at address 4F00D\r\n");
}

TEST(Reports, TheLocationIsTheLatestCallOfTheProgramsOwnRoutines) {
  // Five hexadecimal digits, upper case, leading zeros kept.
  EXPECT_EQ(Report([](rt::Program& p) {
              p.CallerLocation = 0x000A0;
              rt::RunError(p, 'R', false);
            }),
            "\r\nError R at address 000A0\r\n");
  // The run-time's own calls leave it alone: the failing open inside ResetFile shows the call
  // of ResetFile.
  uint32_t expected = 0;
  std::string err = Report([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    textio::FileVar f{frame.Local(0)};
    system_test::Bind(p, f, "NONE.TXT");
    expected = rt::CallSite{}.location + 1;
    textio::ResetFile(p.At(), f, 0);
  });
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05X", expected);
  EXPECT_NE(err.find(std::string("Error D at address ") + digits + "\r\n"), std::string::npos)
      << err;
}

TEST(Reports, DosCallKeepsTheFunctionAlwaysAndTheErrorOnlyOnFailure) {
  Scratch s;
  uint16_t function = 0, error = 0, functionAfter = 0, errorAfter = 0;
  s.Write("A.TXT", "a");
  auto o = s.Run([&](rt::Program& p) {
    dos::Registers r;
    r.ax = 0x3D00;
    r.ds = p.dataSegment;
    r.dx = rt::data::kEmptyName;
    p.memory.Write8(p.Data(rt::data::kEmptyName), 0);
    EXPECT_TRUE(rt::DosCall(p, r));
    function = p.LastDosFunction;
    error = p.LastDosError;
    r = {};
    r.ax = 0x3000;  // succeeds
    EXPECT_FALSE(rt::DosCall(p, r));
    functionAfter = p.LastDosFunction;
    errorAfter = p.LastDosError;
  });
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(function, 0x3D00);
  EXPECT_NE(error, 0);
  EXPECT_EQ(functionAfter, 0x3000);
  EXPECT_EQ(errorAfter, error);
}

}  // namespace
