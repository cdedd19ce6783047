// SPDX-License-Identifier: GPL-3.0-or-later
// The fast path reports a failed read or write at the line of the loop's call that the
// statements would have been in; it knows those lines from their tags in tool/conversion.cpp.
// This holds each tag to the call on its line, so that a tag moved to another line cannot
// move a report's address silently.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "generated/loop_lines.h"

namespace {

std::vector<std::string> ConversionSource() {
  std::ifstream in(std::string(CATCONV_SOURCE_DIR) + "/tool/conversion.cpp");
  std::vector<std::string> lines{""};  // lines count from 1
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The loop's tagged calls in the order they stand, each with the routine it calls: several
// call the same routine, so only their order tells one from another.
struct Call {
  const char* tag;
  const char* routine;
};
constexpr Call kCalls[] = {
    {"AtEnd", "AtEnd"},
    {"ReadInteger", "ReadInteger"},
    {"EndRead", "EndStatement"},
    {"Peek", "Peek"},
    {"Advance", "Advance"},
    {"ReadString", "ReadString"},
    {"EndReadLine", "EndStatement"},
    {"WriteInteger", "WriteInteger"},
    {"WriteTab", "WriteChar"},
    {"WriteLetter", "WriteChar"},
    {"WriteColon", "WriteChar"},
    {"WriteString", "WriteString"},
    {"EndWriteLine", "EndStatement"},
};

TEST(WriteCallLines, EachTagStandsOnTheCallItNames) {
  const std::vector<std::string> lines = ConversionSource();
  ASSERT_EQ(std::size(tool::loop_lines::kTagged), std::size(kCalls));
  for (size_t i = 0; i < std::size(kCalls); ++i) {
    const tool::loop_lines::Tagged& t = tool::loop_lines::kTagged[i];
    EXPECT_EQ(t.name, kCalls[i].tag) << "tag " << i + 1 << " of the loop";
    ASSERT_LT(t.line, lines.size());
    EXPECT_NE(lines[t.line].find(std::string("textio::") + kCalls[i].routine + "(p.At()"),
              std::string::npos)
        << "line " << t.line << " should hold the call " << t.name << ", holds: " << lines[t.line];
  }
}

}  // namespace
