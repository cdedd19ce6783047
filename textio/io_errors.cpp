// SPDX-License-Identifier: GPL-3.0-or-later
// File failures: the DOS error report or a numbered I/O error, with the file's name appended.
#include "textio/io_errors.h"

#include <cstring>

#include "rt/data_segment.h"
#include "rt/runtime.h"
#include "textio/text_file.h"

namespace textio {
namespace {

struct Entry {
  uint8_t key;
  std::string_view text;
};

constexpr Entry kDosErrorNames[] = {
    {2, " File not found"},
    {3, " Path not found"},
    {4, " Too many open files"},
    {5, " Access denied"},
};

constexpr Entry kDosFunctionNames[] = {
    {0x3C, " Create"}, {0x3D, " Open"},   {0x3E, " Close"},       {0x3F, " Read"},
    {0x40, " Write"},  {0x56, " Rename"}, {0x5C, " Lock/unlock"},
};

constexpr Entry kIoErrorTexts[] = {
    {1, "File variable not ready"},
    {2, "No reset"},
    {3, "No rewrite"},
    {4, "No reset/rewrite"},
    {5, "End-of-file"},
    {6, "Wrong file type"},
    {7, "Can't update device"},
    {8, "Invalid element number"},
    {9, "Read/write nesting too deep"},
    {10, "Disc full"},
    {11, "Disc write error"},
    {12, "Redirect file usage"},
    {13, "Textnote/point usage"},
    {14, "Fbuffer usage"},
    {15, "Execprog usage"},
};

template <size_t N>
std::string_view Lookup(const Entry (&table)[N], uint16_t key) {
  for (const Entry& e : table) {
    if (e.key == key) return e.text;
  }
  return {};
}

// Appends to the message area, never past its end.
struct Message {
  uint8_t* out;
  size_t n = 0;
  void Add(std::string_view s) {
    size_t room = rt::data::kReportMessageSize - n;
    size_t k = s.size() < room ? s.size() : room;
    if (k == 0) return;  // an empty text may have no storage at all
    std::memcpy(out + n, s.data(), k);
    n += k;
  }
  void Add(char c) { Add(std::string_view(&c, 1)); }
};

}  // namespace

std::string_view DosErrorName(uint16_t code) {
  return code > 0xFF ? std::string_view{} : Lookup(kDosErrorNames, code);
}
std::string_view DosFunctionName(uint8_t function) {
  return Lookup(kDosFunctionNames, function);
}
std::string_view IoErrorText(uint8_t code) {
  return Lookup(kIoErrorTexts, code);
}

void ReportIoError(rt::Program& p, uint8_t ioErrorCode, bool continuable, dos::FarPtr file) {
  Message m{p.memory.At(p.Data(rt::data::kReportMessage))};
  if (ioErrorCode == 0) {
    // Two characters: a blank stands for a missing tens digit. Codes of 100 and more, which
    // the functions used here never return, show their last two digits.
    uint16_t code = p.LastDosError;
    m.Add(" DOS error code: ");
    m.Add(code < 10 ? ' ' : static_cast<char>('0' + code / 10 % 10));
    m.Add(static_cast<char>('0' + code % 10));
    m.Add(DosErrorName(code));
    m.Add("\r\n");
    uint8_t function = static_cast<uint8_t>(p.LastDosFunction >> 8);
    m.Add("  from function: ");
    m.Add("0123456789ABCDEF"[function >> 4]);
    m.Add("0123456789ABCDEF"[function & 0xF]);
    m.Add(DosFunctionName(function));
    m.Add("\r\n");
  } else {
    m.Add(IoErrorText(ioErrorCode));
  }
  if (!file.IsNull()) {
    Block b(p.memory, file);
    uint16_t length = b.NameLength();
    if (length > 1 && !b.Name().IsNull()) {
      m.Add(std::string_view(reinterpret_cast<const char*>(p.memory.At(b.Name())), length - 1u));
    }
  }
  rt::RunError(p, ioErrorCode == 0 ? 'D' : 'F', continuable,
               std::string_view(reinterpret_cast<const char*>(m.out), m.n));
}

}  // namespace textio
