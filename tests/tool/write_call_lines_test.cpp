// The whole-entry path reports a failed read or write at the line of the call that the
// statements would have been in; it finds those lines at fixed offsets from its own calls.
// This holds the offsets to the source, so that an edit of the conversion loop cannot move a
// report's address silently.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tool/catconv.h"

namespace {

std::vector<std::string> ConversionSource() {
  std::ifstream in(std::string(CATCONV_SOURCE_DIR) + "/tool/conversion.cpp");
  std::vector<std::string> lines{""};  // lines count from 1
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t LineOf(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return i;
  }
  ADD_FAILURE() << text << " not in tool/conversion.cpp";
  return 0;
}

const char* const kWriteCalls[6] = {
    "textio::WriteInteger(p.At(), n, 1);",     "textio::WriteChar(p.At(), kTab, 1);",
    "textio::WriteChar(p.At(), letter, 1);",   "textio::WriteChar(p.At(), ':', 1);",
    "textio::WriteString(p.At(), text.Data()", "textio::EndStatement(p.At());"};

const char* const kReadCalls[7] = {"while (!textio::AtEnd(p.At(), SourceFile))",
                                   "textio::ReadInteger(p.At());",
                                   "textio::EndStatement(p.At());",
                                   "while (textio::Peek(p.At(), SourceFile)",
                                   "textio::Advance(p.At(), SourceFile);",
                                   "textio::ReadString(p.At(), text.Data()",
                                   "textio::EndStatement(p.At());"};

template <size_t N>
void ExpectCallsAround(const std::string& call, const int (&offsets)[N],
                       const char* const (&calls)[N]) {
  std::vector<std::string> lines = ConversionSource();
  size_t at = LineOf(lines, call);
  ASSERT_NE(at, 0u);
  for (size_t i = 0; i < N; ++i) {
    size_t line = at + offsets[i];
    ASSERT_LT(line, lines.size());
    EXPECT_NE(lines[line].find(calls[i]), std::string::npos)
        << "line " << line << " should hold " << calls[i] << ", holds: " << lines[line];
  }
}

TEST(WriteCallLines, LieWhereTheWholeEntryPathLooksForThem) {
  ExpectCallsAround("(TakeEntries(", tool::kWriteCallsBeforeTakeEntries, kWriteCalls);
  ExpectCallsAround("(TakeEntries(", tool::kReadCallsBeforeTakeEntries, kReadCalls);
  ExpectCallsAround("if (WriteWholeLine(", tool::kWriteCallsAfterWriteWholeLine, kWriteCalls);
}

}  // namespace
