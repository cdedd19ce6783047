// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/report_texts.h"

namespace support {

std::string_view DosErrorNameOf(int code) {
  switch (code) {
    case 2:
      return " File not found";
    case 3:
      return " Path not found";
    case 4:
      return " Too many open files";
    case 5:
      return " Access denied";
    default:
      return "";
  }
}

std::string_view DosFunctionNameOf(int function) {
  switch (function) {
    case 0x3C:
      return " Create";
    case 0x3D:
      return " Open";
    case 0x3E:
      return " Close";
    case 0x3F:
      return " Read";
    case 0x40:
      return " Write";
    case 0x56:
      return " Rename";
    case 0x5C:
      return " Lock/unlock";
    default:
      return "";
  }
}

std::string_view IoErrorTextOf(int code) {
  static constexpr std::string_view kTexts[] = {"",
                                                "File variable not ready",
                                                "No reset",
                                                "No rewrite",
                                                "No reset/rewrite",
                                                "End-of-file",
                                                "Wrong file type",
                                                "Can't update device",
                                                "Invalid element number",
                                                "Read/write nesting too deep",
                                                "Disc full",
                                                "Disc write error",
                                                "Redirect file usage",
                                                "Textnote/point usage",
                                                "Fbuffer usage",
                                                "Execprog usage"};
  return code >= 1 && code <= 15 ? kTexts[code] : "";
}

}  // namespace support
