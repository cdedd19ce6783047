// SPDX-License-Identifier: GPL-3.0-or-later
// --codepage, and the command line reaching the program in the code page.
#include <gtest/gtest.h>

#include <variant>

#include "app/options.h"

namespace {

app::Parsed Parse(std::vector<std::string> args) {
  return app::ParseOptions(args);
}

std::string Tail(std::vector<std::string> args) {
  app::Parsed p = Parse(std::move(args));
  if (const auto* e = std::get_if<app::UsageError>(&p)) return "error: " + e->message;
  return std::get<dos::MachineConfig>(p).commandTail;
}

TEST(CodePageOptions, WordsAndTailReachTheProgramInTheCodePage) {
  EXPECT_EQ(Parse({"E"}).index(), 0u);
  EXPECT_EQ(std::get<dos::MachineConfig>(Parse({"E"})).codePage, 437u);
  EXPECT_EQ(std::get<dos::MachineConfig>(Parse({"--codepage", "850", "E"})).codePage, 850u);
  EXPECT_EQ(Tail({"M\xc3\x84RCHEN"}), " M\x8eRCHEN");
  // 9Bh is ¢ in 437 and ø in 850.
  EXPECT_EQ(Tail({"--tail", "\xc2\xa2"}), "\x9b");
  EXPECT_EQ(Tail({"--codepage", "850", "\xc3\xb8"}), " \x9b");
  EXPECT_EQ(Tail({"\xc3\xb8"}), "error: word \xc3\xb8: \xc3\xb8 (U+00F8) is not in code page 437");
  // Bytes that make no UTF-8 character pass as they are.
  EXPECT_EQ(Tail({"M\x8eR"}), " M\x8eR");
  // The limit counts the program's bytes: 126 characters of two UTF-8 bytes each fit.
  std::string longest;
  for (int i = 0; i < 126; ++i) longest += "\xc3\x84";
  EXPECT_EQ(Tail({"--tail", longest}), std::string(126, '\x8e'));
  EXPECT_EQ(Tail({"--tail", longest + "A"}), "error: command tail longer than 126 bytes");
}

TEST(CodePageOptions, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {{"--codepage", "x", "E"}, "--codepage x: expected a code page number"},
           {{"--tail", "E\xe2\x82\xac"}, "--tail: \xe2\x82\xac (U+20AC) is not in code page 437"},
           {{"--codepage", "866", "E", "\xc3\x84"},
            "word \xc3\x84: \xc3\x84 (U+00C4) is not in code page 866"},
       }) {
    const app::Parsed p = Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<app::UsageError>(p)) << c.message;
    EXPECT_EQ(std::get<app::UsageError>(p).message, c.message);
  }
  for (const char* number : {"999", "932"}) {
    const app::Parsed p = Parse({"--codepage", number, "E"});
    ASSERT_TRUE(std::holds_alternative<app::UsageError>(p)) << number;
    const std::string& message = std::get<app::UsageError>(p).message;
    EXPECT_EQ(message.rfind(std::string("--codepage ") + number + ": ", 0), 0u) << message;
    EXPECT_NE(message.find("437, "), std::string::npos) << message;
  }
}

}  // namespace
