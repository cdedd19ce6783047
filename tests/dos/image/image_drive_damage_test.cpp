// SPDX-License-Identifier: GPL-3.0-or-later
// Images that are not what they should be: not an image at all, cut short, or damaged at
// random. The drive answers with a usage reason or DOS errors, never with a crash.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "dos/image/image_drive.h"
#include "dos/image/iso_file_system.h"
#include "dos/media/medium_factory.h"
#include "support/disc_images.h"

namespace {

using dos::DosError;
using image_test::ImageKind;

constexpr size_t kBigSize = 100000;

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

constexpr const char* kReadError =
    ": not a readable ISO 9660 image (libisofs: Read error occurred with IsoDataSource)";

// The reason MakeImageDrive gives, or "" when the path made a drive.
std::string Refusal(const std::string& path) {
  try {
    dos::MakeImageDrive(path);
    return "";
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
}

// A damaged copy of an image: cut at random, or bytes overwritten in the `descriptors` sectors
// after 16 (where the volume's descriptors and directories lie), or anywhere.
std::string Damaged(std::string bytes, std::mt19937& random, uint32_t descriptors) {
  switch (random() % 3) {
    case 0:
      bytes.resize(random() % bytes.size());
      break;
    case 1:
      for (int k = 1 + random() % 16; k > 0; --k) {
        bytes[(16 * 2048 + random() % (descriptors * 2048)) % bytes.size()] =
            static_cast<char>(random());
      }
      break;
    default:
      for (int k = 1 + random() % 64; k > 0; --k) {
        bytes[random() % bytes.size()] = static_cast<char>(random());
      }
      break;
  }
  return bytes;
}

// Makes a drive of the image at path, opens every name and reads each file to its end and at
// its last byte, expecting DOS errors only; false when the image is refused as no drive.
bool EveryNameGivesDosErrorsAtMost(const std::string& path,
                                   std::initializer_list<dos::DosParts> names) {
  const std::set<DosError> allowed = {DosError::kFileNotFound, DosError::kPathNotFound,
                                      DosError::kAccessDenied, DosError::kReadFault};
  std::unique_ptr<dos::ImageDrive> drive;
  try {
    drive = dos::MakeImageDrive(path);
  } catch (const std::invalid_argument&) {
    return false;
  }
  for (const dos::DosParts& parts : names) {
    auto file = drive->Open(parts);
    if (file.IsError()) {
      EXPECT_TRUE(allowed.count(file.Error())) << static_cast<int>(file.Error());
      continue;
    }
    uint8_t buffer[128];
    for (int calls = 0; calls < 2000; ++calls) {
      auto n = file.Value()->Read(buffer, sizeof buffer);
      if (n.IsError()) {
        EXPECT_EQ(n.Error(), DosError::kReadFault);
      }
      if (n.IsError() || n.Value() == 0) break;
    }
    (void)file.Value()->Seek(-1, dos::SeekOrigin::kEnd);
    (void)file.Value()->Read(buffer, sizeof buffer);
  }
  return true;
}

TEST(ImageRefused, WhatIsNoImageIsRefusedWithItsReason) {
  image_test::TempFolder folder;
  const std::string text = folder.Path() + "/notes.txt";
  const std::string empty = folder.Path() + "/empty.iso";
  image_test::WriteHostFile(text, std::string(40000, 'x'));
  image_test::WriteHostFile(empty, "");
  // The reason is what the file is, where it tells; else the one libisofs gives.
  EXPECT_EQ(Refusal(text), text + ": a text file, not a CD image");
  EXPECT_EQ(Refusal(empty), empty + ": an empty file, not a CD image");
  const std::string zeros = folder.Path() + "/zeros.iso";
  image_test::WriteHostFile(zeros, std::string(40000, '\0'));
  EXPECT_EQ(Refusal(zeros),
            zeros +
                ": not a readable ISO 9660 image (libisofs: Wrong or damaged Primary Volume "
                "Descriptor)");
  EXPECT_EQ(Refusal(folder.Path()), folder.Path() + ": not a regular file");
  EXPECT_EQ(Refusal(folder.Path() + "/missing.iso"),
            folder.Path() + "/missing.iso: no such file or directory");
}

class DamagedImages : public testing::Test {
 protected:
  void SetUp() override {
    if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
    tree_.Write("DIR", "CAT.DIR\r\nSUB\\INNER.DIR\r\n");
    tree_.Write("BIG.DAT", Pattern(kBigSize));
    tree_.Write("CAT.DIR", "12  \\PICS\\CAT.PCX\r\n");
    tree_.Write("Sub/Inner.Dir", "7 \\X.DAT\r\n");
    tree_.Write("Sub/Deep/Deeper/Last.txt", "last");
  }

  std::string Build(ImageKind kind) {
    const std::string path = folder_.Path() + "/" + image_test::KindName(kind) + ".iso";
    EXPECT_TRUE(image_test::BuildImage(tree_.Path(), kind, path));
    return path;
  }

  image_test::TempFolder tree_;
  image_test::TempFolder folder_;
};

TEST_F(DamagedImages, ACutFileFailsWithReadFaultAtTheReadThatMeetsTheCut) {
  const std::string whole = image_test::ReadHostFile(Build(ImageKind::kRockRidge));
  const size_t start = whole.find(Pattern(kBigSize).substr(0, 4096));
  ASSERT_NE(start, std::string::npos);
  // The image ends 40,000 bytes into BIG.DAT, in the middle of a sector, which is lost whole:
  // a medium gives sectors or nothing.
  const size_t kept = 40000 / 2048 * 2048;
  const std::string cut = folder_.Path() + "/cut.iso";
  image_test::WriteHostFile(cut, whole.substr(0, start + 40000));
  auto drive = dos::MakeImageDrive(cut);
  auto opened = drive->Open({"BIG.DAT"});
  ASSERT_FALSE(opened.IsError());
  dos::OpenFile& file = *opened.Value();
  const std::string expected = Pattern(kBigSize);
  uint8_t buffer[128];
  size_t at = 0;
  for (; at + sizeof buffer <= kept; at += sizeof buffer) {
    auto n = file.Read(buffer, sizeof buffer);
    ASSERT_FALSE(n.IsError()) << "at " << at;
    ASSERT_EQ(n.Value(), sizeof buffer);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(buffer), sizeof buffer),
              expected.substr(at, 128));
  }
  for (int again = 0; again < 2; ++again) {
    auto n = file.Read(buffer, sizeof buffer);
    ASSERT_TRUE(n.IsError()) << "at " << at;
    EXPECT_EQ(n.Error(), DosError::kReadFault);
  }
  // What lies before the cut still reads.
  EXPECT_EQ(file.Seek(0, dos::SeekOrigin::kStart).Value(), 0u);
  EXPECT_EQ(file.Read(buffer, sizeof buffer).Value(), sizeof buffer);
  EXPECT_EQ(file.Seek(static_cast<int32_t>(kept) - 10, dos::SeekOrigin::kStart).Value(), kept - 10);
  EXPECT_EQ(file.Read(buffer, 10).Value(), 10);
  EXPECT_EQ(file.Read(buffer, 1).Error(), DosError::kReadFault);
}

TEST_F(DamagedImages, AnImageCutBeforeItsRootIsRefused) {
  const std::string path = Build(ImageKind::kPlainLevel1);
  const std::string whole = image_test::ReadHostFile(path);
  const std::pair<size_t, std::string> cuts[] = {
      {0, ": an empty file, not a CD image"},
      {16 * 2048, kReadError},
      {17 * 2048, kReadError},
      {image_test::DirectoryExtent(whole, "") * 2048, kReadError}};
  for (const auto& [keep, reason] : cuts) {
    image_test::WriteHostFile(path, whole.substr(0, keep));
    EXPECT_EQ(Refusal(path), path + reason) << keep;
  }
}

// A seeded run over damaged copies: cut at random, bytes overwritten in the volume
// descriptors and directories, or anywhere. Every name the collection had is opened and read
// to its end; the walk of whatever directories the damage leaves goes through the image too.
TEST_F(DamagedImages, RandomDamageGivesDosErrorsNeverACrash) {
  std::mt19937 random(20261220);
  int opened = 0;
  for (ImageKind kind : {ImageKind::kPlainLevel1, ImageKind::kJoliet, ImageKind::kRockRidge}) {
    const std::string whole = image_test::ReadHostFile(Build(kind));
    const std::string damaged = folder_.Path() + "/damaged.iso";
    for (int round = 0; round < 150; ++round) {
      image_test::WriteHostFile(damaged, Damaged(whole, random, 48));
      if (!EveryNameGivesDosErrorsAtMost(damaged, {{"DIR"},
                                                   {"BIG.DAT"},
                                                   {"CAT.DIR"},
                                                   {"SUB", "INNER.DIR"},
                                                   {"SUB", "DEEP", "DEEPER", "LAST.TXT"},
                                                   {"SUB", "..", "..", "DIR"}}))
        continue;
      ++opened;
      std::string reason;
      auto image = dos::IsoFileSystem::Open(dos::OpenMedium(damaged), reason);
      ASSERT_NE(image, nullptr);
      std::function<void(const std::string&, int)> walk = [&](const std::string& path, int depth) {
        auto entries = image->List(path);
        if (entries.IsError() || depth > 8) return;
        const std::vector<dos::IsoEntry> copy = entries.Value()->entries;
        for (const dos::IsoEntry& e : copy) {
          if (e.isDirectory) walk(dos::IsoFileSystem::PathOf(path, e), depth + 1);
        }
      };
      walk(dos::IsoFileSystem::RootPath(), 0);
    }
  }
  EXPECT_GT(opened, 0);  // the damage left some images readable enough to be drives
}

// The same damage to discs with UDF alone, in their descriptors (sectors 16 to 300: the
// recognition sequence, the volume descriptors and sparing tables, the anchor at 256, the file
// set and directories after it on a disc recorded whole) or anywhere. libudfread's own reports of
// what it cannot read never reach standard error, which is the program's.
TEST_F(DamagedImages, RandomDamageToAUdfDiscGivesDosErrorsAndNothingOnStandardError) {
  // A disc recorded whole and a DVD-RW's, whose sparable partition the drive reads as one
  // recorded whole. Each is 20,000 sectors, nearly all of them free: the first ones hold every
  // structure and file, found through the anchor at 256, and make a disc of their own.
  struct Disc {
    const char* media;
    uint32_t kept;  // sectors
    std::string whole;
  };
  Disc discs[] = {{"hd", 400, ""}, {"dvdrw", 1400, ""}};
  const auto path = [&](const Disc& disc) {
    return folder_.Path() + "/udf-" + disc.media + ".img";
  };
  // udfclient takes seconds to close a disc, mostly waiting: the discs are made side by side.
  std::vector<std::future<bool>> made;
  for (const Disc& disc : discs) {
    made.push_back(std::async(std::launch::async, image_test::BuildUdfImage, tree_.Path(), "2.01",
                              disc.media, path(disc)));
  }
  for (size_t i = 0; i < made.size(); ++i) {
    if (!made[i].get()) GTEST_SKIP() << image_test::kNoUdfTools;
  }
  for (Disc& disc : discs) {
    const std::string image = path(disc);
    disc.whole = image_test::ReadHostFile(image).substr(0, size_t{disc.kept} * 2048);
    image_test::WriteHostFile(image, disc.whole);
    ASSERT_EQ(image_test::Opened(*dos::MakeImageDrive(image), {"SUB", "INNER.DIR"}),
              "7 \\X.DAT\r\n")
        << disc.media;
  }
  const int caught = memfd_create("standard error", MFD_CLOEXEC);
  ASSERT_GE(caught, 0);
  const int saved = dup(2);
  dup2(caught, 2);
  std::mt19937 random(20270103);
  int opened = 0;
  const std::string damaged = folder_.Path() + "/damaged.img";
  for (const Disc& disc : discs) {
    for (int round = 0; round < 100; ++round) {
      image_test::WriteHostFile(damaged, Damaged(disc.whole, random, 284));
      opened += EveryNameGivesDosErrorsAtMost(damaged, {{"DIR"},
                                                        {"BIG.DAT"},
                                                        {"CAT.DIR"},
                                                        {"SUB", "INNER.DIR"},
                                                        {"SUB", "DEEP", "DEEPER", "LAST.TXT"}});
    }
  }
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  char said[200] = {};
  const ssize_t got = pread(caught, said, sizeof said - 1, 0);
  close(caught);
  EXPECT_EQ(got, 0) << said;
  EXPECT_GT(opened, 0);
}

// Directory records that claim more than their sector holds. The library would trust them and
// read past its copy of the sector; the drive checks each directory's records first and
// treats a directory that fails as unreadable.
class DamagedRecords : public testing::Test {
 protected:
  // Enough 8.3 names of 48-byte records to fill one sector all but its last few bytes.
  static constexpr int kFilling = 41;

  void SetUp() override {
    if (!image_test::HaveXorriso()) GTEST_SKIP() << image_test::kNoXorriso;
  }

  static std::string FileName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "FILE%04d.DAT", i);
    return name;
  }

  // An image of a tree with kFilling files in the folder at prefix ("" or "SUB/"), a root
  // file, and a folder whose records take several sectors.
  std::string Build(const std::string& prefix, ImageKind kind = ImageKind::kPlainLevel1) {
    image_test::TempFolder tree;
    for (int i = 1; i <= kFilling; ++i) tree.Write(prefix + FileName(i), "in " + FileName(i));
    if (!prefix.empty()) {
      tree.Write("ROOT.TXT", "root");
      for (int i = 1; i <= 100; ++i) tree.Write("MANY/" + FileName(i), FileName(i));
    }
    const std::string path = folder_.Path() + "/records.iso";
    EXPECT_TRUE(image_test::BuildImage(tree.Path(), kind, path));
    return path;
  }

  // The byte offset in the image of the last record in the first sector of the directory
  // (the root's when directory is "") of the tree whose descriptor lies in that sector.
  static size_t LastRecord(const std::string& path, const std::string& directory,
                           uint32_t descriptor = 16) {
    const std::string bytes = image_test::ReadHostFile(path);
    const uint32_t lsn = image_test::DirectoryExtent(bytes, directory, descriptor);
    size_t at = size_t{lsn} * 2048;
    size_t last = at;
    while (at < (size_t{lsn} + 1) * 2048 && bytes[at] != 0) {
      last = at;
      at += static_cast<uint8_t>(bytes[at]);
    }
    return last;
  }

  image_test::TempFolder folder_;
};

// Damage done to a record, given its first byte and where it starts in its sector. Its
// identifier length is the byte at 32, the identifier follows.
struct RecordDamage {
  const char* what;
  void (*apply)(uint8_t* record, size_t within);
};

const RecordDamage kRecordDamage[] = {
    {"its identifier runs 5 bytes past the sector, no NUL on the way",
     [](uint8_t* record, size_t within) {
       record[32] = static_cast<uint8_t>(2048 - within - 33 + 5);
       std::memset(record + 33, 'X', 2048 - within - 33);
     }},
    {"the record runs 5 bytes past the sector",
     [](uint8_t* record, size_t within) { record[0] = static_cast<uint8_t>(2048 - within + 5); }},
    {"the record is shorter than its fixed part",
     [](uint8_t* record, size_t) {
       record[0] = 32;
       record[32] = 0;
     }},
    {"its even identifier leaves no room for the pad byte",
     [](uint8_t* record, size_t) { record[0] = static_cast<uint8_t>(33 + record[32]); }},
    {"the directory's last record says that another extent of its file follows",
     [](uint8_t* record, size_t) { record[25] |= 0x80; }},
};

std::string Damaged(const std::string& whole, size_t record, const RecordDamage& damage) {
  std::string bytes = whole;
  damage.apply(reinterpret_cast<uint8_t*>(bytes.data() + record), record % 2048);
  return bytes;
}

TEST_F(DamagedRecords, ASubdirectoryWithABrokenRecordIsAReadFault) {
  const std::string path = Build("SUB/");
  const std::string whole = image_test::ReadHostFile(path);
  const size_t record = LastRecord(path, "SUB");
  // The last of the records fills the sector to within a record's length of its end; its
  // identifier ("FILE0041.DAT;1") is even, so a pad byte follows it.
  ASSERT_EQ(static_cast<uint8_t>(whole[record]), 48);
  ASSERT_GT(record % 2048 + 48, 2048u - 48);
  const std::string damaged = folder_.Path() + "/damaged.iso";
  for (const RecordDamage& damage : kRecordDamage) {
    SCOPED_TRACE(damage.what);
    image_test::WriteHostFile(damaged, Damaged(whole, record, damage));
    auto drive = dos::MakeImageDrive(damaged);
    for (const dos::DosParts& parts :
         {dos::DosParts{"SUB", "FILE0001.DAT"}, dos::DosParts{"SUB", "NONE.DAT"},
          dos::DosParts{"SUB", "FILE0001.DAT"}}) {
      auto opened = drive->Open(parts);
      ASSERT_TRUE(opened.IsError()) << parts.back();
      EXPECT_EQ(opened.Error(), DosError::kReadFault) << parts.back();
    }
    // The rest of the disc reads, the directory of several sectors to its last name.
    for (const dos::DosParts& parts :
         {dos::DosParts{"ROOT.TXT"}, dos::DosParts{"MANY", "FILE0100.DAT"}}) {
      auto opened = drive->Open(parts);
      ASSERT_FALSE(opened.IsError()) << parts.back();
      uint8_t buffer[32];
      EXPECT_GT(opened.Value()->Read(buffer, sizeof buffer).Value(), 0) << parts.back();
    }
  }
  // Undamaged, the same directory reads.
  EXPECT_FALSE(dos::MakeImageDrive(path)->Open({"SUB", "FILE0041.DAT"}).IsError());
}

TEST_F(DamagedRecords, ARootWithABrokenRecordIsRefused) {
  const std::string path = Build("");
  const std::string whole = image_test::ReadHostFile(path);
  const size_t record = LastRecord(path, "");
  ASSERT_EQ(static_cast<uint8_t>(whole[record]), 48);
  ASSERT_GT(record % 2048 + 48, 2048u - 48);
  const std::string damaged = folder_.Path() + "/damaged.iso";
  for (const RecordDamage& damage : kRecordDamage) {
    image_test::WriteHostFile(damaged, Damaged(whole, record, damage));
    EXPECT_EQ(Refusal(damaged), damaged +
                                    ": not a readable ISO 9660 image (its root directory cannot "
                                    "be read: Read error occurred with IsoDataSource)")
        << damage.what;
  }
}

// The Joliet tree, which the library reads in place of the plain one, is guarded as that one
// is: a broken record in it is a read fault, never a read past the sector.
TEST_F(DamagedRecords, AJolietDirectoryWithABrokenRecordIsAReadFault) {
  constexpr uint32_t kJolietDescriptor = 17;
  const std::string sub = folder_.Path() + "/sub.iso";
  std::filesystem::rename(Build("SUB/", ImageKind::kJoliet), sub);
  const std::string subBytes = image_test::ReadHostFile(sub);
  const size_t subRecord = LastRecord(sub, image_test::Ucs2("SUB"), kJolietDescriptor);
  const std::string root = Build("", ImageKind::kJoliet);
  const std::string rootBytes = image_test::ReadHostFile(root);
  const size_t rootRecord = LastRecord(root, "", kJolietDescriptor);
  // Both records are Joliet ones (names "FILE00..." in UCS-2) and end near their sector's end.
  for (const auto& [bytes, record] : {std::pair{subBytes, subRecord}, {rootBytes, rootRecord}}) {
    ASSERT_EQ(bytes.substr(record + 33, 12), image_test::Ucs2("FILE00"));
    ASSERT_GT(record % 2048 + static_cast<uint8_t>(bytes[record]), 2048u - 64);
  }
  const std::string damaged = folder_.Path() + "/damaged.iso";
  for (const RecordDamage& damage : kRecordDamage) {
    SCOPED_TRACE(damage.what);
    image_test::WriteHostFile(damaged, Damaged(subBytes, subRecord, damage));
    auto drive = dos::MakeImageDrive(damaged);
    EXPECT_EQ(image_test::Opened(*drive, {"SUB", "FILE0001.DAT"}), "error 30");
    EXPECT_EQ(image_test::Opened(*drive, {"ROOT.TXT"}), "root");
    EXPECT_EQ(image_test::Opened(*drive, {"MANY", "FILE0100.DAT"}), "FILE0100.DAT");
    image_test::WriteHostFile(damaged, Damaged(rootBytes, rootRecord, damage));
    // The library's own reason, which differs with the damage, follows.
    EXPECT_EQ(
        Refusal(damaged).rfind(
            damaged + ": not a readable ISO 9660 image (its root directory cannot be read", 0),
        0u);
  }
  EXPECT_EQ(image_test::Opened(*dos::MakeImageDrive(sub), {"SUB", "FILE0041.DAT"}),
            "in FILE0041.DAT");
}

}  // namespace
