// SPDX-License-Identifier: GPL-3.0-or-later
// Dumps as the tools that write them leave them, cue sheets and cdrdao .toc sheets with their
// data files, each converted by the real command exactly as the folder the disc was made from:
// its status, its copies, its output and its DOS calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/disc_images.h"

namespace {

namespace fs = std::filesystem;
using support::CommandOutcome;

class Sheets : public testing::Test {
 protected:
  void SetUp() override {
    if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
    ASSERT_TRUE(fs::exists(CATCONV_BINARY)) << CATCONV_BINARY << " is not built";
    image_test::WriteSampleCatalogues(tree_);
    tree_.Write("DIR", "PICTURES.DIR\r\nsounds.dir\r\nSUB\\TEXTS.DIR\r\n");
  }

  // Every medium against the folder's run: the same status, copies, output and DOS calls.
  void ExpectLikeFolder(const std::string& folder,
                        const std::vector<std::pair<std::string, std::string>>& media) {
    std::string folderTrace;
    const CommandOutcome expected = runs_.Run(folder, &folderTrace);
    ASSERT_EQ(expected.status, 0) << expected;
    for (const auto& [what, path] : media) {
      std::string trace;
      EXPECT_EQ(runs_.Run(path, &trace), expected) << what;
      EXPECT_TRUE(trace == folderTrace) << what << "\n" << trace;
    }
  }

  std::string Image(const std::string& name, const support::TempDir& tree) {
    const std::string iso = work_.Path(name);
    EXPECT_TRUE(image_test::BuildImage(tree.Path(), image_test::ImageKind::kRockRidge, iso));
    return iso;
  }

  // The tree as a session mastered at `address`, as xorriso writes a CD-Extra's data session.
  std::string Mastered(int address) {
    const std::string iso = work_.Path("at" + std::to_string(address) + ".iso");
    EXPECT_TRUE(image_test::RunTool({"xorriso", "-as", "mkisofs", "-quiet", "-R", "-C",
                                     "0," + std::to_string(address), "-o", iso, tree_.Path()}));
    return iso;
  }

  image_test::TempFolder tree_, work_;
  image_test::SampleRuns runs_{work_};
};

// An image written without padding ends with its last file's last sector, which a sheet's data
// track must give like every other: the catalogue lying there converts.
TEST_F(Sheets, TheLastSectorOfADataTrackIsRead) {
  tree_.Write("Z.DIR", std::string(3000, ' ') + "9 \\LAST\\ONE.DAT\r\n");
  tree_.Write("DIR", "Z.DIR\r\n");
  const std::string iso = work_.Path("bare.iso");
  ASSERT_TRUE(image_test::RunTool({"xorriso", "-report_about", "SORRY", "-outdev", iso, "-padding",
                                   "0", "-map", tree_.Path(), "/"}));
  // xorriso still rounds the image up with zeros: they go, so that the catalogue ends it.
  const std::string bytes = image_test::ReadHostFile(iso);
  const size_t last = bytes.rfind("ONE.DAT");
  ASSERT_NE(last, std::string::npos);
  image_test::WriteHostFile(iso, bytes.substr(0, (last / 2048 + 1) * 2048));
  std::vector<std::pair<std::string, std::string>> media;
  for (const char* form : {"1/2352", "2/2352", "1/2048", "2/2336"}) {
    const std::string sheet = work_.Path(std::string("last") + form[0] + form[2] + ".cue");
    ASSERT_TRUE(image_test::MakeMedia({"sheet", sheet, std::string(form) + "=" + iso}));
    media.emplace_back(form, sheet);
  }
  ASSERT_TRUE(
      image_test::MakeMedia({"toc", work_.Path("last.toc"), "MODE1_RAW", iso, "--read-cd"}));
  media.emplace_back("read-cd .toc", work_.Path("last.toc"));
  ExpectLikeFolder(tree_.Path(), media);
}

// Sheets as users keep them, each with the files it names and nothing else read.
TEST_F(Sheets, EverySheetReadsTheFilesItNames) {
  const std::string iso = Image("disc.iso", tree_);
  const std::string w = work_.Path();
  // Another disc under the name a sheet's own would have.
  image_test::TempFolder other;
  other.Write("DIR", "PICTURES.DIR\r\n");
  other.Write("PICTURES.DIR", "4 \\WRONG\\DISC.PCX\r\n");
  const std::string decoy = Image("decoy.iso", other);
  ASSERT_TRUE(image_test::MakeMedia({"raw", decoy, w + "/Decoy.bin", "1"}));
  struct Case {
    const char* what;
    const char* sheet;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"a file a track, audio after the data",
       "Name.cue",
       {"--per-track", "--pregap", "1/2352=" + iso, "audio=40", "audio=25"}},
      {"a renamed sheet", "Renamed Disc.cue", {"--stem", "disc", "1/2352=" + iso}},
      {"a sheet naming another file than its own name's",
       "Decoy.cue",
       {"--stem", "real", "2/2352=" + iso}},
      {"MODE1/2048", "cooked.cue", {"1/2048=" + iso, "audio=10"}},
      {"MODE2/2336", "mode2.cue", {"2/2336=" + iso}},
      {"a byte order mark, keywords in lower case, POSTGAP",
       "lower.cue",
       {"--bom", "--lower", "--flags", "--postgap", "150", "1/2352=" + iso, "audio=30"}},
  };
  std::vector<std::pair<std::string, std::string>> media;
  for (const Case& c : cases) {
    std::vector<std::string> args = {"sheet", w + "/" + c.sheet};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(image_test::MakeMedia(args)) << c.what;
    media.emplace_back(c.what, w + "/" + c.sheet);
  }
  ASSERT_TRUE(fs::exists(w + "/Name (Track 3).bin"));
  ASSERT_TRUE(fs::exists(w + "/Decoy.bin") && fs::exists(w + "/real.bin"));
  ASSERT_NE(image_test::ReadHostFile(w + "/lower.cue").find("track 01 mode1/2352"),
            std::string::npos);
  ASSERT_TRUE(image_test::MakeMedia({"toc", w + "/readcd.toc", "MODE1_RAW", iso, "--read-cd"}));
  media.emplace_back("a .toc as cdrdao read-cd writes it", w + "/readcd.toc");
  ASSERT_TRUE(image_test::MakeMedia({"toc", w + "/form1.toc", "MODE2_FORM1", iso}));
  media.emplace_back("a .toc of MODE2_FORM1", w + "/form1.toc");
  ExpectLikeFolder(tree_.Path(), media);
}

// Sheets made on Windows name their file in another case or by a path of the machine they were
// made on, and may end without a line end: the file is the one beside the sheet whose name is
// the named one's last part, case aside.
TEST_F(Sheets, ASheetMadeElsewhereFindsItsFileBesideIt) {
  const std::string iso = Image("disc.iso", tree_);
  const std::string w = work_.Path();
  const std::pair<std::string, std::string> named[] = {
      {"upper", "UPPER.BIN"},
      {"drive", "C:\\DUMPS\\drive.bin"},
      {"climbs", "..\\DUMPS\\Climbs.Bin"},
      {"slash", "/elsewhere/slash.bin"},
  };
  std::vector<std::pair<std::string, std::string>> media;
  for (const auto& [stem, name] : named) {
    ASSERT_TRUE(image_test::MakeMedia(
        {"sheet", w + "/" + stem + ".cue", "--file-name", name, "1/2352=" + iso}));
    media.emplace_back(name, w + "/" + stem + ".cue");
  }
  ASSERT_TRUE(image_test::MakeMedia({"sheet", w + "/open.cue", "--no-final-eol", "1/2352=" + iso}));
  media.emplace_back("no line end after the last line", w + "/open.cue");
  ExpectLikeFolder(tree_.Path(), media);
}

// A disc of two sessions is read as a drive reads it: the file system of the last session,
// whose addresses count the gap between the sessions that no dump holds (the first session's
// lead-out, 6750 sectors, the lead-in, 4500, and the pregap, 150).
TEST_F(Sheets, TheLastSessionIsReadAtItsAddressOnTheDisc) {
  const std::string w = work_.Path();
  // CD-Extra: the audio session first, the data session after it.
  const int audio = 300;
  const std::string extra = w + "/extra.iso";
  ASSERT_TRUE(
      image_test::RunTool({"xorriso", "-as", "mkisofs", "-quiet", "-R", "-C",
                           "0," + std::to_string(audio + 11400), "-o", extra, tree_.Path()}));
  ASSERT_TRUE(image_test::MakeMedia(
      {"sheet", w + "/extra.cue", "audio=" + std::to_string(audio), "session", "2/2352=" + extra}));

  // A CD-R grown by a second session that changes one catalogue, removes another and keeps
  // the third where the first session wrote it.
  image_test::TempFolder first;
  first.Write("pictures.dir", "8 \\OLD\\A.PCX\r\n");
  first.Write("Sounds.Dir", "7 \\SND\\X.VOC\r\n72 \\SND\\Y.VOC\r\n\x1A");
  first.Write("Sub/Texts.Dir", "2 \\TXT\\README.TXT\r\n");
  first.Write("Gone.Dir", "1 \\GONE\\Z.VOC\r\n");
  first.Write("DIR", "PICTURES.DIR\r\nGONE.DIR\r\n");
  const std::string one = Image("session1.iso", first);
  const uint64_t sectors = fs::file_size(one) / 2048;
  const std::string two = w + "/session2.iso";
  ASSERT_TRUE(image_test::RunTool({"xorriso",
                                   "-report_about",
                                   "SORRY",
                                   "-indev",
                                   one,
                                   "-outdev",
                                   two,
                                   "-grow_blindly",
                                   std::to_string(sectors + 11400),
                                   "-rm",
                                   "/Gone.Dir",
                                   "/pictures.dir",
                                   "/DIR",
                                   "--",
                                   "-map",
                                   tree_.Path("pictures.dir"),
                                   "/pictures.dir",
                                   "-map",
                                   tree_.Path("DIR"),
                                   "/DIR"}));
  ASSERT_TRUE(image_test::MakeMedia(
      {"sheet", w + "/grown.cue", "1/2352=" + one, "session", "1/2352=" + two}));
  // The same disc as Nero keeps it: a disc-at-once chunk a session.
  ASSERT_TRUE(image_test::MakeMedia({"nrg", one, w + "/grown.nrg", "1", "2", two}));
  // And written track at once: one track table, a SINF chunk a session, the addresses given.
  ASSERT_TRUE(image_test::MakeMedia(
      {"nrg", one, w + "/grown-tao.nrg", "1", "1", "--tao", "--no-audio", two}));
  // The second session holds no copy of what it keeps from the first.
  ASSERT_EQ(image_test::ReadHostFile(two).find("README.TXT"), std::string::npos);
  ExpectLikeFolder(tree_.Path(), {{"CD-Extra", w + "/extra.cue"},
                                  {"grown CD-R", w + "/grown.cue"},
                                  {"grown CD-R as a Nero image", w + "/grown.nrg"},
                                  {"grown CD-R written track at once", w + "/grown-tao.nrg"}});
}

// Where a sheet's arithmetic is not the disc's (gaps that REM lines give, a gap a converter
// dropped with the sessions, an INDEX 00 or a POSTGAP that counts), the session is read where
// its volume says it lies: its root directory's record names the root's own sector.
TEST_F(Sheets, ASessionIsReadWhereItsVolumeSaysItLies) {
  const std::string w = work_.Path();
  struct Case {
    const char* what;
    int address;  // where the data session lies on the disc
    std::vector<std::string> tracks;
  };
  const Case cases[] = {
      {"REM LEAD-OUT, LEAD-IN and PREGAP",
       300 + 2250 + 3000 + 150,
       {"--gaps", "2250:3000:150", "audio=300", "session"}},
      {"the sessions dropped", 300 + 11400, {"audio=300"}},
      {"the gap counted twice", 300 + 11400, {"--gaps", "13500:9000:300", "audio=300", "session"}},
      {"INDEX 00 on a later audio track",
       100 + 150 + 200 + 11400,
       {"--per-track", "--pregap", "audio=100", "audio=200", "session"}},
  };
  std::vector<std::pair<std::string, std::string>> media;
  for (const Case& c : cases) {
    const std::string sheet = w + "/" + std::to_string(media.size()) + ".cue";
    std::vector<std::string> args = {"sheet", sheet};
    args.insert(args.end(), c.tracks.begin(), c.tracks.end());
    args.push_back("2/2352=" + Mastered(c.address));
    ASSERT_TRUE(image_test::MakeMedia(args)) << c.what;
    media.emplace_back(c.what, sheet);
  }
  // A POSTGAP after the first session's data track lies before the second session.
  image_test::TempFolder first;
  first.Write("DIR", "PICTURES.DIR\r\n");
  first.Write("pictures.dir", "8 \\OLD\\A.PCX\r\n");
  const std::string one = Image("first.iso", first);
  const std::string two = w + "/grown.iso";
  ASSERT_TRUE(
      image_test::RunTool({"xorriso", "-report_about", "SORRY", "-indev", one, "-outdev", two,
                           "-grow_blindly", std::to_string(fs::file_size(one) / 2048 + 150 + 11400),
                           "-rm", "/pictures.dir", "/DIR", "--", "-map", tree_.Path(), "/"}));
  ASSERT_TRUE(image_test::MakeMedia({"sheet", w + "/postgap.cue", "--postgap", "150",
                                     "1/2352=" + one, "session", "1/2352=" + two}));
  media.emplace_back("a POSTGAP before the second session", w + "/postgap.cue");
  ExpectLikeFolder(tree_.Path(), media);

  // A volume found nowhere near where the sheet puts it is a usage error saying so.
  std::string bytes = image_test::ReadHostFile(Mastered(11700));
  const uint32_t root = image_test::DirectoryExtent(bytes, "");
  bytes[(root - 11700) * 2048 + 2] ^= 1;  // the root's "." record names another sector
  image_test::WriteHostFile(w + "/broken.iso", bytes);
  ASSERT_TRUE(image_test::MakeMedia({"sheet", w + "/twice.cue", "--gaps", "13500:9000:300",
                                     "audio=300", "session", "2/2352=" + w + "/broken.iso"}));
  const CommandOutcome run = runs_.Run(w + "/twice.cue");
  EXPECT_EQ(run.status, 2) << run;
  EXPECT_NE(run.err.find("twice.cue: track 2 holds a volume that is not where the sheet puts it "
                         "(sector 23100), nor near it"),
            std::string::npos)
      << run.err;

  // Nor is one that two places near it fit: a copy of the root's sector in the volume's last.
  bytes = image_test::ReadHostFile(Mastered(11700));
  bytes.replace(bytes.size() - 2048, 2048, bytes, (root - 11700) * 2048, 2048);
  image_test::WriteHostFile(w + "/doubled.iso", bytes);
  ASSERT_TRUE(image_test::MakeMedia({"sheet", w + "/doubled.cue", "--gaps", "13500:9000:300",
                                     "audio=300", "session", "2/2352=" + w + "/doubled.iso"}));
  const CommandOutcome doubled = runs_.Run(w + "/doubled.cue");
  EXPECT_EQ(doubled.status, 2) << doubled;
  EXPECT_NE(doubled.err.find("doubled.cue: track 2 holds a volume that is not where the sheet "
                             "puts it (sector 23100), and it fits several places near it"),
            std::string::npos)
      << doubled.err;
}

// One file holding an audio track and then a data track, each in its own sectors: a cue sheet
// whose MODE1/2048 track keeps its INDEX 00 in the file, and .toc sheets that name the file
// again without offsets, the data taken where the audio ends, one with a PREGAP on its data
// track.
TEST_F(Sheets, AudioAndDataInOneFile) {
  const std::string w = work_.Path();
  ASSERT_TRUE(image_test::MakeMedia(
      {"sheet", w + "/cooked.cue", "--pregap", "audio=300", "1/2048=" + Mastered(450)}));
  ASSERT_TRUE(
      image_test::MakeMedia({"sheet", w + "/raw.cue", "audio=300", "1/2352=" + Mastered(300)}));
  ASSERT_TRUE(
      image_test::MakeMedia({"sheet", w + "/later.cue", "audio=300", "1/2352=" + Mastered(450)}));
  const std::string audio = "CD_ROM\nTRACK AUDIO\nFILE \"raw.bin\" 0 00:04:00\nTRACK MODE1_RAW\n";
  image_test::WriteHostFile(w + "/raw.toc", audio + "DATAFILE \"raw.bin\"\n");
  image_test::WriteHostFile(w + "/later.toc",
                            "CD_ROM\nTRACK AUDIO\nFILE \"later.bin\" 0 00:04:00\n"
                            "TRACK MODE1_RAW\nPREGAP 00:02:00\nDATAFILE \"later.bin\"\n");
  // As cdrdao read-toc writes one file: each track's start counted from the file's start.
  const std::string iso = Image("disc.iso", tree_);
  ASSERT_TRUE(image_test::MakeMedia({"sheet", w + "/first.cue", "1/2352=" + iso, "audio=30"}));
  const uint64_t data = fs::file_size(w + "/first.bin") / 2352 - 30;
  const std::string length = "00:" + std::to_string(100 + data / 75).substr(1) + ":" +
                             std::to_string(100 + data % 75).substr(1);
  image_test::WriteHostFile(w + "/first.toc", "CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"first.bin\" " +
                                                  length + "\nTRACK AUDIO\nFILE \"first.bin\" " +
                                                  length + " 00:00:30\n");
  ExpectLikeFolder(tree_.Path(), {{"MODE1/2048 with INDEX 00 after audio", w + "/cooked.cue"},
                                  {".toc of data then audio from its start", w + "/first.toc"},
                                  {".toc without offsets", w + "/raw.toc"},
                                  {".toc with a PREGAP on its data track", w + "/later.toc"}});
}

// A sheet whose TRACK line says another sector size or mode than its file holds, as mdf2iso
// --cue writes MODE1/2352 for 2048-byte sectors: the sectors are read as the file holds them,
// told by the sync pattern and header, or by where the volume descriptor lies.
TEST_F(Sheets, SectorsAreReadAsTheFileHoldsThem) {
  const std::string iso = Image("disc.iso", tree_);
  const std::string w = work_.Path();
  const std::pair<std::string, std::string> cases[] = {
      {"1/2352", "1/2048"},
      {"1/2048", "1/2352"},
      {"2/2352", "1/2352"},
      {"1/2352", "2/2336"},
  };
  std::vector<std::pair<std::string, std::string>> media;
  for (const auto& [declared, held] : cases) {
    const std::string sheet = w + "/" + std::to_string(media.size()) + ".cue";
    ASSERT_TRUE(image_test::MakeMedia({"sheet", sheet, "--declare", declared, held + "=" + iso}));
    media.emplace_back("MODE" + declared + " for sectors of MODE" + held, sheet);
  }
  ExpectLikeFolder(tree_.Path(), media);
}

// Nero images as Nero writes them: a disc at once with an audio track after the data (its
// mode byte 07h, or 10h with the subchannel after each sector), and data discs written track
// at once (ETNF, ETN2), each in both versions of the chunks.
TEST_F(Sheets, NeroImagesAsNeroWritesThem) {
  const std::string iso = Image("disc.iso", tree_);
  const std::string w = work_.Path();
  std::vector<std::pair<std::string, std::string>> media;
  for (const std::string version : {"1", "2"}) {
    const std::pair<std::string, std::vector<std::string>> kinds[] = {
        {"data and audio", {}},
        {"data and audio with subchannel", {"--subchannel"}},
        {"track at once", {"--tao", "--no-audio"}},
    };
    for (const auto& [what, options] : kinds) {
      const std::string nrg = w + "/" + std::to_string(media.size()) + ".nrg";
      std::vector<std::string> args = {"nrg", iso, nrg, "1", version};
      args.insert(args.end(), options.begin(), options.end());
      ASSERT_TRUE(image_test::MakeMedia(args)) << what;
      media.emplace_back(what + ", version " + version, nrg);
    }
  }
  ExpectLikeFolder(tree_.Path(), media);
}

// What cannot be read is a usage error naming the sheet and why, never a crash: a file the
// sheet names that is missing (named as the sheet names it), and sheets that are no sheets.
TEST_F(Sheets, WhatCannotBeReadIsAUsageErrorNamingIt) {
  const std::string iso = Image("disc.iso", tree_);
  const std::string w = work_.Path();
  ASSERT_TRUE(image_test::MakeMedia(
      {"sheet", w + "/Name.cue", "--per-track", "1/2352=" + iso, "audio=40"}));
  fs::remove(w + "/Name (Track 2).bin");
  image_test::WriteHostFile(w + "/noise.cue", "TRACK TRACK FILE \"\" INDEX 99:99:99\r\n");
  image_test::WriteHostFile(w + "/garbled.cue", "FILE FILE FILE\r\nINDEX 01 00:00:00\r\n");
  image_test::WriteHostFile(w + "/noise.toc", "TRACK MODE9\nDATAFILE\n");
  image_test::WriteHostFile(w + "/audio.toc",
                            "CD_DA\nTRACK AUDIO\nFILE \"Name (Track 1).bin\" 0\n");
  image_test::WriteHostFile(w + "/past.cue",
                            "FILE \"Name (Track 1).bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
                            "    INDEX 01 70:00:00\r\n");
  // A name that matches two files but for case names neither.
  ASSERT_TRUE(image_test::MakeMedia(
      {"sheet", w + "/twin.cue", "--file-name", "TWIN.BIN", "1/2352=" + iso}));
  fs::copy_file(w + "/twin.bin", w + "/Twin.bin");
  const std::string track = "  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
  const std::string file = "FILE \"twin.bin\" BINARY\r\n";
  image_test::WriteHostFile(w + "/huge.cue", "REM SESSION 4294967297\r\n" + file + track);
  image_test::WriteHostFile(w + "/zero.cue",
                            file + "  TRACK 00 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
  image_test::WriteHostFile(w + "/hundred.cue",
                            file + "  TRACK 100 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
  image_test::WriteHostFile(w + "/twice.cue", file + track + track);
  ASSERT_TRUE(image_test::MakeMedia({"nrg", iso, w + "/music.nrg", "1", "2", "--audio-only"}));
  image_test::WriteHostFile(w + "/wraps.toc",
                            "CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"Name (Track 1).bin\"\n"
                            "TRACK MODE1_RAW\nDATAFILE \"Name (Track 1).bin\" 00:01:00\n");
  image_test::WriteHostFile(w + "/blank.bin", std::string(100 * 2352, '\0'));
  image_test::WriteHostFile(w + "/blank.cue",
                            "FILE \"blank.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
                            "    INDEX 01 00:00:00\r\n");
  const std::pair<std::string, std::string> cases[] = {
      {w + "/music.nrg", "music.nrg: no data track"},
      {w + "/blank.cue",
       "blank.cue: track 1 is said to be of raw sectors, which its file "
       "blank.bin does not hold there"},
      {w + "/wraps.toc",
       "wraps.toc: not a readable .toc sheet (line 5: Name (Track 1).bin is taken "
       "to its end by the track before)"},
      {w + "/Name.cue", "Name.cue: Name (Track 2).bin: no such file or directory"},
      {w + "/twin.cue", "twin.cue: TWIN.BIN: several files beside the sheet match it but for case"},
      {w + "/huge.cue", "huge.cue: not a readable cue sheet (line 1: session number 4294967297)"},
      {w + "/zero.cue", "zero.cue: not a readable cue sheet (line 2: track number 00)"},
      {w + "/hundred.cue", "hundred.cue: not a readable cue sheet (line 2: track number 100)"},
      {w + "/twice.cue", "twice.cue: not a readable cue sheet (line 4: track 01 twice)"},
      {w + "/noise.cue", "noise.cue: not a readable cue sheet (line 1: track number TRACK)"},
      {w + "/garbled.cue", "garbled.cue: not a readable cue sheet (libcue: 1: syntax error)"},
      {w + "/noise.toc", "noise.toc: not a readable .toc sheet (line 1: unknown track mode MODE9)"},
      {w + "/audio.toc", "audio.toc: no data track"},
      {w + "/past.cue", "past.cue: track 1 lies outside its file Name (Track 1).bin"},
  };
  for (const auto& [sheet, reason] : cases) {
    const CommandOutcome run = runs_.Run(sheet);
    EXPECT_EQ(run.status, 2) << sheet << "\n" << run;
    EXPECT_EQ(run.err.rfind("catconv: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

}  // namespace
