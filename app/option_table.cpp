// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/option_table.h"

namespace app {
namespace {

constexpr OptionRow kOptions[] = {
    {OptionId::kDrive, "drive", 0, "L=PATH",
     "drive L, once, is the directory, image or CD drive PATH"},
    {OptionId::kReadOnly, "read-only", 0, "L", "drive L cannot be written, as a CD-ROM"},
    {OptionId::kFree, "free", 0, "L=BYTES",
     "drive L has only BYTES free, writes past them cut short"},
    {OptionId::kDosVersion, "dos-version", 0, "M.N",
     "the DOS version (default 5.0; M 1 to 255, N 0 to 99)"},
    {OptionId::kMemory, "memory", 0, "KB", "the conventional memory, 22 to 640 KiB (default 640)"},
    {OptionId::kTrace, "trace", 0, "FILE", "write one line per DOS call to FILE"},
    {OptionId::kFail, "fail", 0, "FN[:NTH[:CODE]]",
     "testing: FN (3C 3D 3E 3F 40 42 48 4A; with AL: 4 digits) fails at call NTH "
     "(default 1), error CODE (default 5)"},
    {OptionId::kTail, "tail", 0, "TEXT", "the command tail, not the WORDs (at most 126 bytes)"},
    {OptionId::kCodePage, "codepage", 0, "N",
     "the DOS code page of names, WORDs and text (default 437)"},
    {OptionId::kList, "list", 0, nullptr, "show what DIR names and what a run needs; run nothing"},
    {OptionId::kMakeFolders, "make-folders", 0, nullptr,
     "first make the folders the copies need on drive C"},
    {OptionId::kEach, "each", 0, "OUT", "convert each WORD, a medium, into a folder under OUT"},
    {OptionId::kExemptions, "exemptions", 0, "FILE",
     "--each: every folder's malvorin.dat (OUT/malvorin.dat)"},
    {OptionId::kLetter, "letter", 0, "L", "--each: the media's drive letter (default E)"},
    {OptionId::kJobs, "jobs", 'j', "N", "--each: N media at once (default: the processors)"},
    {OptionId::kHelp, "help", 'h', nullptr, "show this text"},
    {OptionId::kVersion, "version", 0, nullptr,
     "show the version and the libraries that read media"},
};

}  // namespace

std::span<const OptionRow> Options() {
  return kOptions;
}

}  // namespace app
