// SPDX-License-Identifier: GPL-3.0-or-later
// --list: the catalogues a run would convert, each as the run would read and write it.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "app/around_run.h"
#include "app/catalogue_list.h"
#include "app/copy_place.h"
#include "dos/message_text.h"
#include "textio/io_errors.h"

namespace app {
namespace {

std::string ErrorName(dos::DosError error) {
  const std::string_view name = textio::DosErrorName(static_cast<uint16_t>(error));
  if (name.empty()) return "DOS error " + std::to_string(static_cast<unsigned>(error));
  return std::string(name.substr(1));  // without the report's blank in front
}

// Whether the drive has the catalogue, as the run's open finds it.
std::string OnTheDrive(const std::string& source, DriveSet& drives, bool* good) {
  const auto place = PlaceName(source);
  dos::Drive* drive = place.IsError() ? nullptr : drives.Of(place.Value().drive);
  auto opened = drive != nullptr
                    ? drive->Open(place.Value().parts)
                    : dos::ErrorOr<std::unique_ptr<dos::OpenFile>>(
                          place.IsError() ? place.Error() : dos::DosError::kPathNotFound);
  if (opened.IsError()) {
    *good = false;
    return "not on the drive: " + ErrorName(opened.Error());
  }
  (void)opened.Value()->Close();
  return "on the drive";
}

std::string EndOf(const CatalogueList& list, const dos::CodePage& names, bool* good) {
  const std::string name = dos::Visible(names.ToUtf8(list.name));
  switch (list.end) {
    case ListEnd::kEndOfFile:
      return "DIR ends after " + std::to_string(list.catalogues.size()) + " catalogue" +
             (list.catalogues.size() == 1 ? "" : "s");
    case ListEnd::kNotCatalogue:
      return name + " is no catalogue name: the run ends before it and reads no name after it";
    case ListEnd::kEmptyName:
      return "DIR begins with a separator, so its first name is empty: the run converts nothing";
    case ListEnd::kNoLetter:
      *good = false;
      return "the command tail has no drive letter: the run stops at once (Error N)";
    case ListEnd::kNoList:
      *good = false;
      return names.ToUtf8(list.listPath) + " cannot be opened: " + ErrorName(list.error);
    case ListEnd::kInvalidName:
      *good = false;
      return name + " is no valid file name: the run stops there (Error N)";
    case ListEnd::kOverlongName:
      *good = false;
      return name + " is longer than the run keeps a name: the run stops there (Error N)";
  }
  return {};
}

}  // namespace

int ListCatalogues(const dos::MachineConfig& config) {
  DriveSet drives(config);
  try {
    const CatalogueList list = ReadCatalogueList(config, drives);
    const dos::CodePage& names = drives.Names();
    bool good = true;
    std::string out;
    // The run reads the exemption list first, from the current directory, and stops without it.
    const CopyPlace exemptions = PlaceOfCopy("MALVORIN.DAT", drives);
    dos::Drive* here = drives.Of(exemptions.drive);
    auto opened = here->Open(exemptions.parts);
    if (opened.IsError()) {
      good = false;
      out += "C:MALVORIN.DAT\t" + exemptions.hostPath + "\tnot here: " + ErrorName(opened.Error()) +
             "\tthe run stops at its start\n";
    } else {
      (void)opened.Value()->Close();
    }
    for (const ListedCatalogue& c : list.catalogues) {
      const std::string found = OnTheDrive(c.source, drives, &good);
      const CopyPlace copy = PlaceOfCopy(c.copy, drives);
      good = good && copy.problem.empty();
      out += dos::Visible(names.ToUtf8(c.source)) + "\t" + dos::Visible(copy.hostPath) + "\t" +
             found + "\t" + (copy.problem.empty() ? "folder here" : copy.problem) + "\n";
    }
    out += "end: " + EndOf(list, names, &good) + "\n";
    std::fputs(out.c_str(), stdout);
    return good ? 0 : 1;
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "catconv: %s\n", e.what());
    return 2;
  }
}

}  // namespace app
