// SPDX-License-Identifier: GPL-3.0-or-later
// The name check and the normal form: every name, valid or not, with the text the scan built.
#include <gtest/gtest.h>

#include <string>

#include "textio/file_names.h"

namespace {

struct NameCase {
  std::string name;
  bool valid;
  std::string text;  // the normal form, or for an invalid name the text of its N message
};

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 32 || c >= 127) {
      out += "<" + std::to_string(c) + ">";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Repeat(const std::string& part, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += part;
  return s;
}

// 83 characters: nine directory parts of eight letters and a backslash, then a two-letter name.
const std::string k83 = Repeat("ABCDEFGH\\", 9) + "XY";

const NameCase kNames[] = {
    // Valid names and their normal form.
    {"foo.txt", true, "FOO.TXT"},
    {"e:dir", true, "E:DIR"},
    {"a:\\sub\\file.ext", true, "A:\\SUB\\FILE.EXT"},
    {"abcdefghij.txt", true, "ABCDEFGH.TXT"},
    {"x.abcd", true, "X.ABC"},
    {"x.", true, "X."},
    {"x.\\y", true, "X.\\Y"},
    {"  x", true, "X"},
    {"foo bar", true, "FOO"},
    {"foo,bar", true, "FOO"},
    {"foo/bar", true, "FOO"},
    {"a:b:c", true, "A:B"},
    {"ab:x", true, "AB"},
    {"..\\x", true, "..\\X"},
    {".\\.\\x", true, ".\\.\\X"},
    {"sub\\..\\x", true, "SUB\\..\\X"},
    {"a:..\\x", true, "A:..\\X"},
    {"x\x80\xFF", true, "X\x80\xFF"},
    {"!#$%&'()-@^_`{}~.~{}", true, "!#$%&'().~{}"},
    {"-@^_`{}~.!#", true, "-@^_`{}~.!#"},
    {"A,B.DIR", true, "A"},
    {"LONGNAME1.DIR", true, "LONGNAME.DIR"},
    {"Sub\\a.dir", true, "SUB\\A.DIR"},
    {"malvorin.dat", true, "MALVORIN.DAT"},
    {std::string("ab\0cd", 5), true, "AB"},
    {k83, true, k83},
    {"x:" + Repeat("A\\", 40) + "B", true, "X:" + Repeat("A\\", 40) + "B"},
    // Invalid names and the text of their message.
    {"", false, ""},
    {"   ", false, ""},
    {" :DIR", false, ""},
    {"\tx", false, ""},
    {"x\t", false, "X"},
    {"A:", false, "A:"},
    {"A:\\", false, "A:\\"},
    {"\\", false, "\\"},
    {"sub\\", false, "SUB\\"},
    {".", false, "."},
    {"..", false, ".."},
    {"...", false, ".."},
    {"x\\.", false, "X\\."},
    {"\\..\\x", false, "\\."},
    {"\\.\\x", false, "\\.\\X"},
    {"a:\\\\x", false, "A:\\\\X"},
    {"foo*.txt", false, "FOO"},
    {"x\"y", false, "X"},
    {"a.b.c", false, "A.B"},
    {"1:x", false, "1:X"},
    {"@:x", false, "@:X"},
    {"a+b", false, "A"},
    {"a|b", false, "A"},
    {"a?", false, "A"},
    {std::string("\0x", 2), false, ""},
    {k83 + "Z", false, k83},
    {Repeat("ABCDEFGH\\", 10) + "X", false, Repeat("ABCDEFGH\\", 9) + "AB"},
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << Printable(c.name) << '"';
}

class ParseFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ParseFileNameTest, NormalFormOrMessageText) {
  const NameCase& c = GetParam();
  auto name = rt::PString<255>::From(c.name);
  textio::ParsedName parsed = textio::ParseFileName(name.Data());
  EXPECT_EQ(parsed.valid, c.valid) << Printable(c.name);
  EXPECT_EQ(Printable(std::string(parsed.text.View())), Printable(c.text)) << Printable(c.name);
}

INSTANTIATE_TEST_SUITE_P(Names, ParseFileNameTest, testing::ValuesIn(kNames));

}  // namespace
