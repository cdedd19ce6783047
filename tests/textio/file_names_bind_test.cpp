// SPDX-License-Identifier: GPL-3.0-or-later
// Binding a name to a file variable: the stored normal form, rebinding, and the N report.
#include <gtest/gtest.h>

#include <cstring>

#include "statements_run_test.h"
#include "textio/file_names.h"
#include "textio/statements.h"
#include "textio/text_file.h"

namespace {

using system_test::BlockAt;
using system_test::TraceLines;
using textio_test::Scratch;
using textio_test::Str;

std::string StoredName(rt::Program& p, textio::Block b) {
  const char* at = reinterpret_cast<const char*>(p.memory.At(b.Name()));
  return std::string(at, b.NameLength());
}

TEST(BindNameTest, StoresTheNormalFormWithItsNulAndTouchesNoDisc) {
  Scratch s;
  std::string stored;
  bool open = true;
  auto o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    textio::FileVar f{frame.Local(0)};
    auto name = Str<80>("  q:\\nowhere\\longname1.text, more");
    textio::BindName(p, f, 0, name.Data());
    textio::Block b = BlockAt(p, f);
    stored = StoredName(p, b);
    open = b.IsOpen();
  });
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(stored, std::string("Q:\\NOWHERE\\LONGNAME.TEX\0", 24));
  EXPECT_FALSE(open);
  EXPECT_TRUE(TraceLines(o.trace, "3D").empty()) << o.trace;
  EXPECT_TRUE(TraceLines(o.trace, "3C").empty()) << o.trace;
}

TEST(BindNameTest, DosReceivesTheNormalForm) {
  Scratch s;
  s.Write("IN.TXT", "1\r\n");
  auto o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    textio_test::OpenText(p, frame, 0, " in.txt/x", textio_test::Mode::kRead);
  });
  EXPECT_EQ(o.status, 0) << o.err;
  std::vector<std::string> opens = TraceLines(o.trace, "3D");
  ASSERT_EQ(opens.size(), 1u) << o.trace;
  EXPECT_NE(opens[0].find("\"IN.TXT\""), std::string::npos) << opens[0];
}

// Rebinding closes the old file first, so an unfinished last line gets its line end; the new
// name waits, closed, for the next opening, and the old name's storage is given back.
TEST(BindNameTest, RebindingCompletesTheOldFileAndReusesTheNameStorage) {
  Scratch s;
  dos::FarPtr firstName, secondName;
  bool openAfter = true;
  std::string stored;
  auto o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    textio::FileVar f = textio_test::OpenText(p, frame, 0, "a.txt", textio_test::Mode::kWrite);
    auto abc = Str<3>("abc");
    textio::BeginWrite(p);
    textio::SelectFile(p, f);
    textio::WriteString(p, abc.Data(), 0);
    textio::EndStatement(p);
    firstName = BlockAt(p, f).Name();
    auto other = Str<5>("b.txt");
    textio::BindName(p, f, 0, other.Data());
    textio::Block b = BlockAt(p, f);
    secondName = b.Name();
    openAfter = b.IsOpen();
    stored = StoredName(p, b);
    textio::RewriteFile(p, f, 0);
    textio::BeginWriteLine(p);
    textio::SelectFile(p, f);
    textio::EndStatement(p);
    textio::CloseScopeFiles(p, frame);
  });
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(s.Read("A.TXT"), "abc\r\n");
  EXPECT_EQ(s.Read("B.TXT"), "\r\n");
  EXPECT_FALSE(openAfter);
  EXPECT_EQ(stored, std::string("B.TXT\0", 6));
  // Names of the same size: the freed storage is taken again.
  EXPECT_EQ(secondName, firstName);
}

TEST(BindNameTest, ABlockKeepsItsKind) {
  Scratch s;
  bool isText = true;
  uint16_t recordSize = 0;
  auto o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    textio::FileVar f{frame.Local(0)};
    auto name = Str<5>("e:dir");
    textio::BindName(p, f, 1, name.Data());
    textio::BindName(p, f, 0, name.Data());
    isText = BlockAt(p, f).IsText();
    recordSize = BlockAt(p, f).RecordSize();
  });
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(isText);
  EXPECT_EQ(recordSize, 1);
}

// An invalid name is fatal and leaves the variable as it was: the file bound before is still
// completed by the closing at the end of the run.
TEST(BindNameTest, InvalidNameIsFatalAndLeavesTheBlock) {
  Scratch s;
  bool returned = false;
  auto o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    textio::FileVar f = textio_test::OpenText(p, frame, 0, "a.txt", textio_test::Mode::kWrite);
    auto x = Str<1>("x");
    textio::BeginWrite(p);
    textio::SelectFile(p, f);
    textio::WriteString(p, x.Data(), 0);
    textio::EndStatement(p);
    auto bad = Str<8>("foo*.txt");
    textio::BindName(p, f, 0, bad.Data());
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(o.status, 255);
  EXPECT_TRUE(o.err.starts_with("\r\n? FOO\r\nError N at address ")) << o.err;
  EXPECT_EQ(s.Read("A.TXT"), "x\r\n");
}

TEST(BindNameTest, MessageOfALongNameHoldsTheFirst83Characters) {
  Scratch s;
  std::string name = std::string(8, 'a');
  for (int i = 0; i < 9; ++i) name += "\\" + std::string(8, 'b');
  auto o = s.Run([&](rt::Program& p) {
    rt::Frame frame(p, 4);
    auto n = Str<255>(name);
    textio::BindName(p, textio::FileVar{frame.Local(0)}, 0, n.Data());
  });
  std::string normal = std::string(8, 'A');
  for (int i = 0; i < 9; ++i) normal += "\\" + std::string(8, 'B');
  EXPECT_EQ(o.status, 255);
  EXPECT_TRUE(o.err.starts_with("\r\n? " + normal.substr(0, 83) + "\r\nError N ")) << o.err;
}

}  // namespace
