// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs of the catconv command on a collection given as a folder and as each kind of
// image: the same collection gives the same run, byte for byte, whichever way it comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "support/command_run.h"
#include "support/disc_images.h"

namespace {

namespace fs = std::filesystem;
using image_test::ImageKind;

using Outcome = support::CommandOutcome;
using support::FirstCallWith;
using support::RunCatconv;

class ImageRuns : public testing::Test {
 protected:
  void SetUp() override {
    if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
    ASSERT_TRUE(fs::exists(CATCONV_BINARY)) << CATCONV_BINARY << " is not built";
    image_test::WriteSampleCatalogues(tree_);
  }

  std::string Image(ImageKind kind) {
    const std::string path = work_.Path() + "/" + image_test::KindName(kind) + ".iso";
    EXPECT_TRUE(image_test::BuildImage(tree_.Path(), kind, path));
    return path;
  }

  static constexpr ImageKind kKinds[] = {ImageKind::kPlainLevel1, ImageKind::kJoliet,
                                         ImageKind::kRockRidge, ImageKind::kRockRidgeAndJoliet};

  // An image of the tree whose plain names are 8.3, Rock Ridge and Joliet "on" or "off".
  std::string Level1Image(const char* rockRidge, const char* joliet) {
    const std::string image = work_.Path() + "/short.iso";
    fs::remove(image);
    EXPECT_TRUE(image_test::RunTool({"xorriso", "-report_about", "SORRY", "-outdev", image,
                                     "-rockridge", rockRidge, "-joliet", joliet, "-compliance",
                                     "iso_9660_level=1", "-map", tree_.Path(), "/"}));
    return image;
  }

  // A fresh directory with the folder the plain names' tests copy into.
  std::string FreshWithLongDire() {
    const std::string cwd = runs_.FreshDirectory();
    fs::create_directories(cwd + "/LONGDIRE");
    return cwd;
  }

  // The run with drive E on path is a usage error of one line whose reason starts so.
  void ExpectUsageError(const std::string& path, const std::string& reason) {
    const Outcome run = RunCatconv(runs_.FreshDirectory(), {"--drive", "E=" + path, "E"});
    EXPECT_EQ(run.status, 2) << path;
    EXPECT_EQ(run.err.rfind("catconv: " + path + ": " + reason, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
  }

  image_test::TempFolder tree_;
  image_test::TempFolder work_;
  image_test::SampleRuns runs_{work_};
};

TEST_F(ImageRuns, EveryKindOfImageConvertsLikeTheFolder) {
  struct Case {
    const char* what;
    std::string list;
    int status;
  };
  const Case cases[] = {
      {"a whole collection", "PICTURES.DIR\r\nsounds.dir\r\nSUB\\TEXTS.DIR\r\n", 0},
      {"a missing catalogue", "PICTURES.DIR\r\nMISSING.DIR\r\n", 255},
      {"a missing directory", "NODIR\\PICTURES.DIR\r\n", 255},
  };
  for (const Case& c : cases) {
    tree_.Write("DIR", c.list);
    const Outcome folder =
        RunCatconv(runs_.FreshDirectory(), {"--drive", "E=" + tree_.Path(), "E"});
    EXPECT_EQ(folder.status, c.status) << c.what << "\n" << folder;
    if (c.status == 0) {
      // The whole collection really was converted, not refused the same way twice.
      EXPECT_EQ(folder.files.count("SUB/TEXTS.DIR"), 1u) << folder;
      EXPECT_EQ(folder.files.count("PICTURES.DIR") ? folder.files.at("PICTURES.DIR") : "",
                "1\tE:\\PICS\\A.PCX\r\n5\t\\PICS\\B.PCX\r\n-3\tE:\\PICS\\C.PCX\r\n");
    }
    for (ImageKind kind : kKinds) {
      const Outcome image =
          RunCatconv(runs_.FreshDirectory(), {"--drive", "E=" + Image(kind), "E"});
      EXPECT_EQ(image, folder) << c.what << " on " << image_test::KindName(kind);
    }
  }
}

// The image as the current drive: the copy cannot be created there, as on a read-only drive.
TEST_F(ImageRuns, ACreateOnTheImageFailsLikeOnAReadOnlyDrive) {
  tree_.Write("DIR", "PICTURES.DIR\r\n");
  tree_.Write("malvorin.dat", "5\r\n");
  const Outcome readOnly =
      RunCatconv(runs_.FreshDirectory(), {"--drive", "C=" + tree_.Path(), "--read-only", "C", "C"});
  EXPECT_EQ(readOnly.status, 255) << readOnly;
  EXPECT_NE(readOnly.err, "");
  for (ImageKind kind : kKinds) {
    const Outcome image = RunCatconv(runs_.FreshDirectory(), {"--drive", "C=" + Image(kind), "C"});
    EXPECT_EQ(image, readOnly) << image_test::KindName(kind);
  }
}

// A cut image fails at the read that meets the cut exactly as a host read fault would there:
// an .iso, a bare raw dump and a sheet's dump, each cut at the same byte of the data, so that a
// part of a sector is never taken for a whole one.
TEST_F(ImageRuns, ACutImageReportsTheReadFaultWhereItMeetsIt) {
  std::string big;
  for (int n = 0; n < 4000; ++n)
    big += std::to_string(n % 70) + " \\ZZ\\FILE" + std::to_string(n) + ".DAT\r\n";
  tree_.Write("ZZ.DIR", big);
  tree_.Write("DIR", "PICTURES.DIR\r\nZZ.DIR\r\n");
  const std::string iso = Image(ImageKind::kRockRidge);
  const std::string whole = image_test::ReadHostFile(iso);
  const size_t at = whole.find("\\ZZ\\FILE2000.DAT");
  ASSERT_NE(at, std::string::npos);
  ASSERT_TRUE(image_test::MakeMedia({"cue", iso, work_.Path() + "/cut.cue", "1"}));
  const std::string raw = image_test::ReadHostFile(work_.Path() + "/cut.bin");
  // The same data byte in raw 2352-byte sectors (12 sync, 4 header bytes before the data).
  const size_t rawAt = at / 2048 * 2352 + 16 + at % 2048;
  image_test::WriteHostFile(iso, whole.substr(0, at));
  image_test::WriteHostFile(work_.Path() + "/cut.bin", raw.substr(0, rawAt));
  image_test::WriteHostFile(work_.Path() + "/raw.bin", raw.substr(0, rawAt));
  for (const std::string& path : {iso, work_.Path() + "/raw.bin", work_.Path() + "/cut.cue"}) {
    SCOPED_TRACE(path);
    const std::string trace = work_.Path() + "/cut.trace";
    const Outcome cut =
        RunCatconv(runs_.FreshDirectory(), {"--trace", trace, "--drive", "E=" + path, "E"});
    EXPECT_EQ(cut.status, 255) << cut;
    EXPECT_EQ(cut.files.count("PICTURES.DIR"), 1u);
    const int failed = FirstCallWith(image_test::ReadHostFile(trace), "3F00 ", "-> error 30");
    ASSERT_GT(failed, 0) << "no read failed with error 30 " << path;
    const Outcome fault = RunCatconv(
        runs_.FreshDirectory(),
        {"--fail", "3F00:" + std::to_string(failed) + ":30", "--drive", "E=" + tree_.Path(), "E"});
    EXPECT_EQ(cut, fault) << path;
  }
}

// A FAT boot sector as DOS formats one: a jump, the BIOS parameter block (512-byte sectors, a
// sector a cluster, one reserved sector, two FATs), the media byte (F0h a 1.44 MB floppy,
// F8h a hard disk) and 55h AAh at its end; a hard disk's own first sector is a partition table
// instead, its one entry at 446.
std::string FatBootSector(uint8_t media, uint16_t sectors, const char* type) {
  std::string boot(512, '\0');
  boot.replace(0, 11, "\xEB\x3C\x90MSDOS5.0");
  const uint8_t bpb[] = {0x00,
                         0x02,
                         1,
                         1,
                         0,
                         2,
                         224,
                         0,
                         static_cast<uint8_t>(sectors),
                         static_cast<uint8_t>(sectors >> 8),
                         media,
                         9,
                         0,
                         18,
                         0,
                         2,
                         0};
  boot.replace(11, sizeof bpb, reinterpret_cast<const char*>(bpb), sizeof bpb);
  boot[38] = 0x29;
  boot.replace(43, 19, std::string("NO NAME    ") + type);
  boot.replace(510, 2, "\x55\xAA");
  return boot;
}

std::string PartitionTable() {
  std::string mbr(512, '\0');
  // Active, FAT16 (06h), from sector 63 for 20000 sectors.
  mbr.replace(446, 16,
              std::string("\x80\x01\x01\x00\x06\xFE\x3F\x20\x3F\x00\x00\x00\x20\x4E\x00\x00", 16));
  mbr.replace(510, 2, "\x55\xAA");
  return mbr;
}

// What is no disc image says what it is where its content tells, in the form of every usage
// error; a sheet's and a damaged image's own reasons stand. (The FAT images read as such by
// file(1).)
TEST_F(ImageRuns, APathThatIsNoMediumIsAUsageErrorSayingWhatItIs) {
  const std::string w = work_.Path();
  std::string noise(100000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 % 251);
  image_test::WriteHostFile(w + "/floppy.img",
                            FatBootSector(0xF0, 2880, "FAT12   ") + std::string(1474048, '\0'));
  image_test::WriteHostFile(w + "/partition.img",
                            FatBootSector(0xF8, 20000, "FAT16   ") + std::string(100000, '\0'));
  image_test::WriteHostFile(w + "/disk.img", PartitionTable() + std::string(100000, '\0'));
  image_test::WriteHostFile(w + "/notes.txt", std::string(50000, 'x'));
  image_test::WriteHostFile(w + "/readme.iso",
                            "Burn this folder with the CD writer.\r\n\xc3\x84.\r\n");
  image_test::WriteHostFile(w + "/empty.iso", "");
  image_test::WriteHostFile(w + "/junk.ccd", noise);
  image_test::WriteHostFile(w + "/junk.img", noise);
  image_test::WriteHostFile(w + "/lone.ccd", noise);
  image_test::WriteHostFile(w + "/junk.mds", noise);
  image_test::WriteHostFile(w + "/noise.iso", noise);
  // A damaged disc is a damaged disc, whatever lies before its volume descriptors.
  std::string damaged = PartitionTable() + std::string(40 * 2048, '\0');
  damaged.replace(16 * 2048, 6,
                  "\x01"
                  "CD001");
  image_test::WriteHostFile(w + "/hybrid.iso", damaged);
  image_test::WriteHostFile(w + "/lost.cue",
                            "FILE \"lost.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
                            "    INDEX 01 00:00:00\r\n");
  const std::pair<std::string, std::string> cases[] = {
      {"floppy.img", "a FAT floppy disk image, not a CD image"},
      {"partition.img", "a FAT hard disk partition image, not a CD image"},
      {"disk.img", "a hard disk image (a partition table), not a CD image"},
      {"notes.txt", "a text file, not a CD image"},
      {"readme.iso", "a text file, not a CD image"},
      {"empty.iso", "an empty file, not a CD image"},
      {"junk.ccd", "not a CloneCD sheet (it does not begin with [CloneCD])"},
      {"lone.ccd", "not a CloneCD sheet (it does not begin with [CloneCD])"},
      {"junk.mds", "not an Alcohol sheet (it does not begin with MEDIA DESCRIPTOR)"},
      {"noise.iso", "not a readable ISO 9660 image (libisofs: "},
      {"hybrid.iso", "not a readable ISO 9660 image (libisofs: "},
      {"lost.cue", "lost.bin: "},
  };
  for (const auto& [name, reason] : cases) ExpectUsageError(w + "/" + name, reason);
}

// Every medium a collection comes on, made by real tools from one tree: a catalogue ten
// directories down, which genisoimage -R relocates into rr_moved and Rock Ridge links back,
// and one of 26 KiB, which the multi-extent image records in 4 KiB extents. Each run is the
// folder's, to the byte, in its copies, its output and its DOS calls.
TEST_F(ImageRuns, EveryMediumConvertsLikeTheFolder) {
  const std::string deep = "A/B/C/D/E/F/G/H/I/J";
  std::string big;
  for (int n = 0; big.size() < 26580; ++n)
    big += std::to_string(n % 72) + " \\BIG\\FILE" + std::to_string(n) + ".DAT\r\n";
  tree_.Write("BIG.DIR", big);
  tree_.Write(deep + "/DEEP.DIR", "3 \\DEEP\\ONE.DAT\r\n9 \\DEEP\\TWO.DAT\r\n");
  tree_.Write("DIR",
              "PICTURES.DIR\r\nsounds.dir\r\nSUB\\TEXTS.DIR\r\nBIG.DIR\r\n"
              "A\\B\\C\\D\\E\\F\\G\\H\\I\\J\\DEEP.DIR\r\n");
  const std::string w = work_.Path();
  auto run = [&](const std::string& drive, std::string& trace) {
    const std::string cwd = runs_.FreshDirectory();
    fs::create_directories(cwd + "/" + deep);
    const Outcome outcome =
        RunCatconv(cwd, {"--trace", cwd + ".trace", "--drive", "E=" + drive, "E"});
    trace = image_test::ReadHostFile(cwd + ".trace");
    return outcome;
  };
  std::string folderTrace;
  const Outcome folder = run(tree_.Path(), folderTrace);
  ASSERT_EQ(folder.status, 0) << folder;
  ASSERT_EQ(folder.files.count(deep + "/DEEP.DIR"), 1u) << folder;
  ASSERT_GT(folder.files.at("BIG.DIR").size(), big.size());

  const std::string deepIso = w + "/deep.iso";
  ASSERT_TRUE(image_test::BuildDeepImage(tree_.Path(), deepIso));
  ASSERT_NE(image_test::ReadHostFile(deepIso).find("RR_MOVED"), std::string::npos);
  const std::string extents = w + "/extents.iso";
  ASSERT_TRUE(image_test::BuildImage(tree_.Path(), ImageKind::kPlainLevel1, extents));
  ASSERT_TRUE(image_test::MakeMedia({"extents", extents, "BIG.DIR", "4096"}));
  std::vector<std::pair<std::string, std::string>> media = {{"genisoimage -R", deepIso},
                                                            {"multi-extent file", extents}};
  for (const char* mode : {"1", "2"}) {
    const std::string cue = w + "/mode" + mode + ".cue";
    ASSERT_TRUE(image_test::MakeMedia({"cue", deepIso, cue, mode}));
    media.emplace_back(std::string("BIN/CUE mode ") + mode, cue);
    // A raw dump with no sheet: a .bin, or an .img.
    const std::string raw = w + "/raw" + mode + (mode[0] == '1' ? ".bin" : ".img");
    ASSERT_TRUE(image_test::MakeMedia({"raw", deepIso, raw, mode}));
    media.emplace_back(std::string("raw sectors mode ") + mode, raw);
  }
  // A cdrdao sheet for the mode 1 sectors that the cue sheet names, by its full name (names
  // relative to the sheet's folder are the sheets' tests').
  image_test::WriteHostFile(w + "/mode1.toc",
                            "CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"" + w + "/mode1.bin\"\n");
  media.emplace_back("cdrdao .toc", w + "/mode1.toc");
  for (const auto& [what, path] : media) {
    std::string trace;
    EXPECT_EQ(run(path, trace), folder) << what;
    EXPECT_TRUE(trace == folderTrace) << what << "\n" << trace;
  }
}

// A file that zisofs stored compressed is refused as DOS refuses a file it may not read
// (error 5): its bytes on the disc are not its contents.
TEST_F(ImageRuns, ACompressedCatalogueIsAccessDenied) {
  std::string pictures;
  for (int n = 0; n < 2000; ++n) pictures += "1 \\PICS\\A.PCX\r\n";
  tree_.Write("pictures.dir", pictures);
  tree_.Write("DIR", "sounds.dir\r\nPICTURES.DIR\r\n");
  const std::string path = work_.Path() + "/zisofs.iso";
  ASSERT_TRUE(image_test::RunTool({"xorriso", "-report_about", "SORRY", "-outdev", path,
                                   "-rockridge", "on", "-map", tree_.Path(), "/", "-set_filter",
                                   "--zisofs", "/pictures.dir", "--"}));
  const std::string trace = work_.Path() + "/zisofs.trace";
  const Outcome image =
      RunCatconv(runs_.FreshDirectory(), {"--trace", trace, "--drive", "E=" + path, "E"});
  const std::string calls = image_test::ReadHostFile(trace);
  EXPECT_NE(calls.find("open \"E:PICTURES.DIR\" access 20h -> error 5"), std::string::npos);
  const int refused = FirstCallWith(calls, "3D", "PICTURES.DIR");
  ASSERT_GT(refused, 0);
  const Outcome folder = RunCatconv(
      runs_.FreshDirectory(),
      {"--fail", "3D:" + std::to_string(refused) + ":5", "--drive", "E=" + tree_.Path(), "E"});
  EXPECT_EQ(image, folder);
  EXPECT_EQ(image.files.count("SOUNDS.DIR"), 1u) << image;
}

// Plain ISO 9660 images written without versions record the list file, which has no
// extension, as "DIR."; DOS takes that as DIR, and the run is the folder's.
TEST_F(ImageRuns, PlainImagesWithoutVersionsConvertLikeTheFolder) {
  tree_.Write("DIR", "PICTURES.DIR\r\nsounds.dir\r\nSUB\\TEXTS.DIR\r\n");
  tree_.Write("Sub/NoExt", "no extension");
  const Outcome folder = RunCatconv(runs_.FreshDirectory(), {"--drive", "E=" + tree_.Path(), "E"});
  ASSERT_EQ(folder.status, 0) << folder;
  const std::string w = work_.Path();
  const std::pair<const char*, std::vector<std::string>> builders[] = {
      {"genisoimage -N", {"genisoimage", "-quiet", "-N", "-o", w + "/n.iso", tree_.Path()}},
      {"xorriso without versions",
       {"xorriso", "-report_about", "SORRY", "-outdev", w + "/n.iso", "-rockridge", "off",
        "-joliet", "off", "-compliance", "omit_version:iso_9660_level=1", "-map", tree_.Path(),
        "/"}},
  };
  for (const auto& [what, args] : builders) {
    fs::remove(w + "/n.iso");
    ASSERT_TRUE(image_test::RunTool(args)) << what;
    const std::string bytes = image_test::ReadHostFile(w + "/n.iso");
    ASSERT_NE(bytes.find("DIR."), std::string::npos) << what;
    ASSERT_EQ(bytes.find("DIR.;1"), std::string::npos) << what;
    EXPECT_EQ(RunCatconv(runs_.FreshDirectory(), {"--drive", "E=" + w + "/n.iso", "E"}), folder)
        << what;
    EXPECT_EQ(image_test::Opened(*dos::MakeImageDrive(w + "/n.iso"), {"SUB", "NOEXT"}),
              "no extension")
        << what;
  }
}

// An image with an ISO 9660:1999 tree beside the plain one and no Rock Ridge or Joliet is read
// through the 1999 tree, which holds names the plain one cannot (ART-DECO.DIR).
TEST_F(ImageRuns, TheIso9660Of1999TreeIsRead) {
  tree_.Write("Art-Deco.Dir", "4 \\DECO\\LAMP.PCX\r\n");
  tree_.Write("DIR", "PICTURES.DIR\r\nART-DECO.DIR\r\n");
  const Outcome folder = RunCatconv(runs_.FreshDirectory(), {"--drive", "E=" + tree_.Path(), "E"});
  ASSERT_EQ(folder.status, 0) << folder;
  ASSERT_EQ(folder.files.count("ART-DECO.DIR"), 1u) << folder;
  const std::string image = work_.Path() + "/1999.iso";
  ASSERT_TRUE(image_test::RunTool({"xorriso", "-report_about", "SORRY", "-outdev", image,
                                   "-rockridge", "off", "-joliet", "off", "-compliance",
                                   "iso_9660_1999", "-map", tree_.Path(), "/"}));
  // Its plain tree has the name in d-characters only.
  ASSERT_NE(image_test::ReadHostFile(image).find("ART_DECO.DIR"), std::string::npos);
  EXPECT_EQ(RunCatconv(runs_.FreshDirectory(), {"--drive", "E=" + image, "E"}), folder);
  const std::string level4 = work_.Path() + "/level4.iso";
  ASSERT_TRUE(image_test::RunTool(
      {"genisoimage", "-quiet", "-iso-level", "4", "-o", level4, tree_.Path()}));
  EXPECT_EQ(RunCatconv(runs_.FreshDirectory(), {"--drive", "E=" + level4, "E"}), folder);
}

// A list of DOS's time names catalogues by the disc's plain ISO 9660 names, which DOS's CD-ROM
// extension shows: LONGCATA.DIR for LongCatalogue.Dir, LONGDIRE for LongDirectory. Each kind of
// image finds them, and gives the run of a folder whose names are those.
TEST_F(ImageRuns, TheDiscsPlainNamesFindTheirFiles) {
  const std::string list = "LONGCATA.DIR\r\nLONGDIRE\\INNER.DIR\r\nlongdire\\LONGNAME.DIR\r\n";
  const std::string catalogue = "3 \\LONG\\ONE.DAT\r\n5 \\LONG\\TWO.DAT\r\n";
  tree_.Write("DIR", list);
  tree_.Write("LongCatalogue.Dir", catalogue);
  tree_.Write("LongDirectory/Inner.Dir", "9 \\IN\\NER.DAT\r\n");
  tree_.Write("LongDirectory/LongName.Dir", "1 \\LONG\\NAME.DAT\r\n");
  image_test::TempFolder shortNames;
  shortNames.Write("DIR", list);
  shortNames.Write("LONGCATA.DIR", catalogue);
  shortNames.Write("LONGDIRE/INNER.DIR", "9 \\IN\\NER.DAT\r\n");
  shortNames.Write("LONGDIRE/LONGNAME.DIR", "1 \\LONG\\NAME.DAT\r\n");
  const Outcome folder =
      RunCatconv(FreshWithLongDire(), {"--drive", "E=" + shortNames.Path(), "E"});
  ASSERT_EQ(folder.status, 0) << folder;
  ASSERT_EQ(folder.files.count("LONGDIRE/LONGNAME.DIR"), 1u) << folder;
  for (const auto& [what, rockRidge, joliet] : {std::tuple{"plain", "off", "off"},
                                                {"Joliet", "off", "on"},
                                                {"Rock Ridge", "on", "off"},
                                                {"Rock Ridge and Joliet", "on", "on"}}) {
    EXPECT_EQ(
        RunCatconv(FreshWithLongDire(), {"--drive", "E=" + Level1Image(rockRidge, joliet), "E"}),
        folder)
        << what;
  }
}

// Empty files have no sector to be told apart by: a catalogue beside them on a Joliet disc is
// still found by its plain name, and so is an empty one, and one in a directory that holds
// nothing but empty files.
TEST_F(ImageRuns, CataloguesBesideEmptyFilesAreFoundByTheirPlainNames) {
  const std::string list = "LONGCATA.DIR\r\nEMPTYCAT.DIR\r\nLONGDIRE\\EMPTYONE.DIR\r\n";
  const std::string catalogue = "3 \\LONG\\ONE.DAT\r\n";
  tree_.Write("DIR", list);
  tree_.Write("LongCatalogue.Dir", catalogue);
  image_test::TempFolder shortNames;
  shortNames.Write("DIR", list);
  shortNames.Write("LONGCATA.DIR", catalogue);
  for (const char* empty : {"EmptyCatalogue.Dir", "Empty1.txt", "Empty2.txt",
                            "LongDirectory/EmptyOne.Dir", "LongDirectory/EmptyTwo.txt"}) {
    tree_.Write(empty, "");
  }
  shortNames.Write("EMPTYCAT.DIR", "");
  shortNames.Write("LONGDIRE/EMPTYONE.DIR", "");
  const Outcome folder =
      RunCatconv(FreshWithLongDire(), {"--drive", "E=" + shortNames.Path(), "E"});
  ASSERT_EQ(folder.status, 0) << folder;
  ASSERT_EQ(folder.files.count("LONGDIRE/EMPTYONE.DIR"), 1u) << folder;
  EXPECT_EQ(RunCatconv(FreshWithLongDire(), {"--drive", "E=" + Level1Image("off", "on"), "E"}),
            folder);
}

// A disc with UDF alone, as writing tools make for a CD-R or a DVD, converts like the folder,
// call for call, in each UDF revision from 1.02 to 2.01, recorded whole or written in packets
// on a rewritable disc. A name beyond ASCII is matched in the code page as on a Joliet disc.
TEST_F(ImageRuns, AUdfDiscConvertsLikeTheFolder) {
  tree_.Write("DIR", "PICTURES.DIR\r\nsounds.dir\r\nSUB\\TEXTS.DIR\r\nM\x8eRCHEN.DIR\r\n");
  tree_.Write("M\xc3\xa4rchen.dir", "4 \\M\\A.TXT\r\n");
  std::string folderTrace;
  const Outcome folder = runs_.Run(tree_.Path(), &folderTrace);
  ASSERT_EQ(folder.status, 0) << folder;
  ASSERT_EQ(folder.files.count("M\xc3\x84RCHEN.DIR"), 1u) << folder;
  // udfclient takes seconds to close a disc, mostly waiting: the discs are made side by side.
  // A CD-RW's and a DVD-RW's have a sparable partition, which moved no packet.
  const std::pair<std::string, std::string> discs[] = {{"1.02", "hd"},   {"1.50", "hd"},
                                                       {"2.00", "hd"},   {"2.01", "hd"},
                                                       {"1.50", "cdrw"}, {"2.01", "dvdrw"}};
  std::vector<std::future<bool>> made;
  for (const auto& [revision, media] : discs) {
    made.push_back(std::async(std::launch::async, image_test::BuildUdfImage, tree_.Path(), revision,
                              media, work_.Path() + "/udf" + revision + media + ".img"));
  }
  for (size_t i = 0; i < made.size(); ++i) {
    const auto& [revision, media] = discs[i];
    SCOPED_TRACE("UDF " + revision + " " + media);
    if (!made[i].get()) GTEST_SKIP() << image_test::kNoUdfTools;
    std::string trace;
    EXPECT_EQ(runs_.Run(work_.Path() + "/udf" + revision + media + ".img", &trace), folder);
    EXPECT_TRUE(trace == folderTrace) << trace;
  }
  // The medium gives the library its sectors, whatever holds them: the disc's first 400 sectors,
  // which hold all it has, as an image, a BIN/CUE dump, raw sectors alone and in a .zip.
  const std::string w = work_.Path();
  image_test::WriteHostFile(w + "/udf.iso",
                            image_test::ReadHostFile(w + "/udf2.01hd.img").substr(0, 400 * 2048));
  ASSERT_TRUE(image_test::MakeMedia({"cue", w + "/udf.iso", w + "/udf.cue", "1"}));
  ASSERT_TRUE(image_test::MakeMedia({"raw", w + "/udf.iso", w + "/raw.bin", "1"}));
  ASSERT_TRUE(image_test::RunTool({"zip", "-q", "-j", w + "/udf.zip", w + "/udf.iso"}));
  for (const char* medium : {"udf.iso", "udf.cue", "raw.bin", "udf.zip"}) {
    SCOPED_TRACE(medium);
    std::string trace;
    EXPECT_EQ(runs_.Run(w + "/" + medium, &trace), folder);
    EXPECT_TRUE(trace == folderTrace) << trace;
  }
}

// A disc with a virtual allocation table (a CD-R written a file at a time) is a usage error
// that says so, as is one whose sparing table moved a packet, and one whose UDF volume cannot
// be found.
TEST_F(ImageRuns, AUdfDiscThatIsNotReadIsAUsageErrorThatSaysWhy) {
  const std::string w = work_.Path();
  const std::string noVolume = w + "/novolume.img";
  std::string recognition(300 * 2048, '\0');
  recognition.replace(16 * 2048 + 1, 5, "BEA01");
  recognition.replace(17 * 2048 + 1, 5, "NSR02");
  recognition.replace(18 * 2048 + 1, 5, "TEA01");
  image_test::WriteHostFile(noVolume, recognition);
  const std::string cdr = w + "/cdr.img", moved = w + "/moved.img";
  for (const auto& [media, image] : {std::pair{"cdr", cdr}, {"cdrw", moved}}) {
    if (!image_test::RunTool({"mkudffs", "--new-file", "--blocksize=2048",
                              std::string("--media-type=") + media, "--udfrev=2.01", image,
                              "20000"})) {
      GTEST_SKIP() << image_test::kNoUdfTools;
    }
  }
  // The first entry of the sparing table (its map entries from byte 56, each the packet's
  // original location, then where it now lies) made a packet moved from block 288.
  std::string bytes = image_test::ReadHostFile(moved);
  const size_t table = bytes.find("*UDF Sparing Table");
  ASSERT_NE(table, std::string::npos);
  bytes.replace(table - 17 + 56, 4, std::string("\x20\x01\x00\x00", 4));
  image_test::WriteHostFile(moved, bytes);
  const std::pair<std::string, std::string> cases[] = {
      {cdr, "a UDF disc written in packets with a virtual allocation table"},
      {moved, "a UDF disc written in packets whose sparing table moved packets"},
      {noVolume, "not a readable UDF disc (libudfread finds no volume in it)"},
  };
  for (const auto& [image, reason] : cases) ExpectUsageError(image, reason);
}

}  // namespace
