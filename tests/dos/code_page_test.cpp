// SPDX-License-Identifier: GPL-3.0-or-later
// A code page's table comes from iconv: its characters, DOS's upper case within the code page,
// and how a host name reads as a DOS name in it.
#include "dos/code_page.h"

#include <gtest/gtest.h>

#include "dos/drives/name_match.h"

namespace {

const dos::CodePage& Page(unsigned number) {
  const dos::CodePage* page = dos::CodePage::Find(number);
  if (page == nullptr) throw std::runtime_error("no code page " + std::to_string(number));
  return *page;
}

TEST(CodePage, CharactersAndUpperCaseAreThoseOfTheCodePage) {
  struct Case {
    unsigned page;
    uint8_t byte;
    char32_t character;
    uint8_t upper;
  };
  for (const Case& c : std::initializer_list<Case>{
           {437, 0x84, U'ä', 0x8E},
           {437, 0x82, U'é', 0x90},
           {437, 0x85, U'à', 0x85},  // À is not in 437
           {437, 0xE1, U'ß', 0xE1},  // ß has no upper case of one letter
           {437, 0x9B, U'¢', 0x9B},
           {850, 0x9B, U'ø', 0x9D},
           {850, 0x85, U'à', 0xB7},
           {866, 0xA0, U'а', 0x80},  // Cyrillic
           {437, 'a', U'a', 'A'},
       }) {
    SCOPED_TRACE(testing::Message() << c.page << " " << int{c.byte});
    const dos::CodePage& page = Page(c.page);
    EXPECT_EQ(page.CharOf(c.byte), c.character);
    EXPECT_EQ(page.ByteOf(c.character), c.byte);
    EXPECT_EQ(page.Upper(c.byte), c.upper);
  }
  EXPECT_EQ(Page(437).ByteOf(U'€'), std::nullopt);
  // Below 128 only a-z have another case, whatever the letters beyond.
  for (unsigned b = 0; b < 128; ++b) {
    EXPECT_EQ(Page(857).Upper(static_cast<uint8_t>(b)), dos::UpperAscii(static_cast<char>(b)));
  }
}

TEST(CodePage, HostNamesReadAsTextByBytesOrNotAtAll) {
  using Form = dos::CodePage::NameForm;
  struct Case {
    const char* host;
    Form form;
    std::string dos;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"CAT.DIR", Form::kText, "CAT.DIR"},
           {"M\xc3\x84RCHEN.DIR", Form::kText, "M\x8eRCHEN.DIR"},  // UTF-8 Ä
           {"M\x8eRCHEN.DIR", Form::kBytes, "M\x8eRCHEN.DIR"},     // a DOS-era name
           {"\xc3", Form::kBytes, "\xc3"},                         // cut short
           {"\xc0\x80", Form::kBytes, "\xc0\x80"},                 // overlong
           {"\xed\xa0\x80", Form::kBytes, "\xed\xa0\x80"},         // a surrogate
           {"\xe2\x82\xac.DIR", Form::kNone, ""},                  // €, not in 437
       }) {
    SCOPED_TRACE(c.host);
    std::string dos;
    EXPECT_EQ(Page(437).DosNameOf(c.host, &dos), c.form);
    EXPECT_EQ(dos, c.dos);
  }
}

// A key at a UTF-8 terminal waits for the bytes that can still complete a character, and none
// that cannot: the bounds of the rule are met at the second byte.
// Names of every length, with a byte above 127 at each place in turn, or none.
TEST(CodePage, AsciiIsEveryByteBelow128WhereverTheOtherStands) {
  for (size_t length = 0; length <= 24; ++length) {
    const std::string plain(length, '\x7F');
    EXPECT_TRUE(dos::IsAscii(plain)) << length;
    for (size_t at = 0; at < length; ++at) {
      for (const char high : {'\x80', '\xFF'}) {
        std::string name = plain;
        name[at] = high;
        EXPECT_FALSE(dos::IsAscii(name)) << length << " bytes, " << at;
        // A view that stops before the byte does not see it.
        EXPECT_TRUE(dos::IsAscii(std::string_view(name).substr(0, at))) << length << ", " << at;
      }
    }
  }
}

TEST(CodePage, BeginningsOfUtf8AreThoseThatCanBeCompleted) {
  for (const auto& [bytes, begins] : std::initializer_list<std::pair<std::string, bool>>{
           {"A", true},
           {"\xc3", true},
           {"\xc3\xa9", true},
           {"\xc3\xa9\x80", false},  // past its end
           {"\xc3"
            "A",
            false},
           {"\x80", false},
           {"\xc1", false},      // overlong only
           {"\xe0\x9f", false},  // overlong
           {"\xe0\xa0", true},
           {"\xed\x9f", true},
           {"\xed\xa0", false},  // a surrogate
           {"\xf0\x8f", false},  // overlong
           {"\xf0\x9f\x98", true},
           {"\xf4\x8f", true},
           {"\xf4\x90", false},  // beyond U+10FFFF
           {"\xf5", false},
       }) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(dos::BeginsUtf8(bytes), begins);
  }
}

TEST(CodePage, UnknownAndMultiByteCodePagesAreRefusedNamingTheKnown) {
  EXPECT_EQ(dos::CodePage::Problem(437), std::nullopt);
  const std::optional<std::string> unknown = dos::CodePage::Problem(999);
  ASSERT_TRUE(unknown);
  EXPECT_NE(unknown->find("not a DOS code page"), std::string::npos) << *unknown;
  EXPECT_NE(unknown->find("437, "), std::string::npos) << *unknown;
  EXPECT_NE(unknown->find("850"), std::string::npos) << *unknown;
  const std::optional<std::string> shiftJis = dos::CodePage::Problem(932);
  ASSERT_TRUE(shiftJis);
  EXPECT_NE(shiftJis->find("multi-byte"), std::string::npos) << *shiftJis;
  // EBCDIC is single-byte, but no DOS code page.
  EXPECT_NE(dos::CodePage::Problem(37), std::nullopt);
}

}  // namespace
