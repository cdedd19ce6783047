// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/option_table.h"

namespace app {
namespace {

constexpr OptionRow kOptions[] = {
    {OptionId::kDrive, "drive", 0, "L=PATH",
     "make drive L the directory PATH (which must exist), or the CD image or CD drive PATH "
     "(read-only)"},
    {OptionId::kReadOnly, "read-only", 0, "L",
     "drive L cannot be written: creating a file fails, as on a CD-ROM"},
    {OptionId::kFree, "free", 0, "L=BYTES",
     "drive L has only BYTES free for this run; writes beyond that are cut short, as on a full "
     "disc"},
    {OptionId::kDosVersion, "dos-version", 0, "M.N",
     "the DOS version the program is told (default 5.0; M 1 to 255, N 0 to 99, taken as "
     "written: 3.30 is 3 and 30)"},
    {OptionId::kMemory, "memory", 0, "KB", "the conventional memory, 22 to 640 KiB (default 640)"},
    {OptionId::kTrace, "trace", 0, "FILE", "write one line per DOS call to FILE"},
    {OptionId::kFail, "fail", 0, "FN[:NTH[:CODE]]",
     "testing: DOS function FN (3C 3D 3E 3F 40 42 48 4A; four hex digits include AL) fails at "
     "its NTH call (default 1) with DOS error CODE (decimal, default 5); may be given several "
     "times"},
    {OptionId::kTail, "tail", 0, "TEXT",
     "give the program exactly TEXT as its command tail instead of the WORDs (at most 126 "
     "bytes of the code page)"},
    {OptionId::kCodePage, "codepage", 0, "N",
     "the DOS code page of names and of the program's text (default 437): names in it find "
     "the UTF-8 names of drives, new files get UTF-8 names, and a terminal of a UTF-8 locale "
     "shows its characters; the WORDs are taken into it"},
    {OptionId::kHelp, "help", 'h', nullptr, "show this text"},
    {OptionId::kVersion, "version", 0, nullptr,
     "show the version, the licence and the versions of the libraries that read images"},
};

}  // namespace

std::span<const OptionRow> Options() {
  return kOptions;
}

}  // namespace app
