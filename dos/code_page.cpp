// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/code_page.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace dos {

std::optional<char32_t> NextUtf8(std::string_view text, size_t* at) {
  const auto lead = static_cast<uint8_t>(text[*at]);
  const size_t length = Utf8Length(lead);
  if (length == 0 || *at + length > text.size()) {
    ++*at;
    return std::nullopt;
  }
  if (length == 1) {
    ++*at;
    return lead;
  }
  char32_t c = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[*at + i]);
    if ((next & 0xC0) != 0x80) {
      ++*at;
      return std::nullopt;
    }
    c = (c << 6) | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++*at;
    return std::nullopt;
  }
  *at += length;
  return c;
}

size_t Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The least continuation bytes complete every beginning that can be completed at all: each
// bound of the rule (overlong forms, surrogates, U+10FFFF) is met by the bytes already there.
bool BeginsUtf8(std::string_view bytes) {
  if (bytes.empty()) return false;
  const size_t length = Utf8Length(static_cast<uint8_t>(bytes[0]));
  if (length == 0 || bytes.size() > length) return false;
  std::string completed(bytes);
  completed.resize(length, '\x80');
  size_t at = 0;
  return NextUtf8(completed, &at).has_value();
}

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

bool IsAscii(std::string_view text) {
  // Eight bytes at a time: every name of every lookup is asked this.
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    if ((word & kHighBits) != 0) return false;
  }
  for (; at < text.size(); ++at) {
    if (static_cast<uint8_t>(text[at]) >= 0x80) return false;
  }
  return true;
}

namespace {

// The DOS code pages: the only ones a run takes, of those that iconv knows. Others iconv knows
// as single-byte and ASCII below 128 (1252, 819, ...) are no DOS pages.
constexpr unsigned kDosCodePages[] = {
    437, 720, 737, 775, 808, 848, 849, 850, 851, 852, 853, 855,  856,  857,  858,  859,  860,
    861, 862, 863, 864, 865, 866, 867, 868, 869, 872, 874, 1116, 1117, 1118, 1119, 1125, 1131};

// The character of one byte of the code page that `cd` converts from: none where iconv
// refuses the byte; *incomplete where the byte only begins a character.
std::optional<char32_t> CharOfByte(iconv_t cd, uint8_t byte, bool* incomplete) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in = static_cast<char>(byte);
  char32_t out[4] = {};
  char* inAt = &in;
  size_t inLeft = 1;
  auto* outAt = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  if (iconv(cd, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1)) {
    if (errno == EINVAL) *incomplete = true;
    return std::nullopt;
  }
  // One character, nothing less or more: a byte that iconv expands is none of a DOS page.
  if (sizeof out - outLeft != sizeof(char32_t)) return std::nullopt;
  return out[0];
}

// The locale whose case mapping DOS's upper case follows for letters beyond ASCII; the
// user's own locale must not change which names match.
locale_t CaseLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

std::mutex& TablesLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void CodePage::SetBytesAsThemselves() {
  for (unsigned b = 0; b < 256; ++b) {
    upper_[b] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
    utf8_[b] = std::string(1, static_cast<char>(b));
  }
}

bool CodePage::Load(bool* multiByte) {
  *multiByte = false;
  const std::string names[] = {"CP" + std::to_string(number_), "IBM" + std::to_string(number_)};
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  for (const std::string& name : names) {
    // Each character as one 32-bit unit in the machine's order: char32_t.
    cd = iconv_open(std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE",
                    name.c_str());
    if (cd != reinterpret_cast<iconv_t>(-1)) break;
  }
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  bool ascii = true;
  for (unsigned b = 0; b < 256; ++b) {
    const std::optional<char32_t> c = CharOfByte(cd, static_cast<uint8_t>(b), multiByte);
    if (b < 0x80) {
      // Control characters may be drawn as symbols by some tables; the printable ones must
      // be ASCII, or it is no DOS code page (an EBCDIC one).
      if (b >= 0x20 && b < 0x7F && c != b) ascii = false;
    } else if (c && *c >= 0x80) {
      chars_[b - 0x80] = *c;
      bytes_.emplace_back(*c, static_cast<uint8_t>(b));
    }
  }
  iconv_close(cd);
  if (*multiByte || !ascii) return false;
  std::sort(bytes_.begin(), bytes_.end());
  SetBytesAsThemselves();
  for (unsigned b = 0x80; b < 256; ++b) {
    const char32_t c = chars_[b - 0x80];
    if (c == 0) continue;
    utf8_[b] = Utf8Of(c);
    if (CaseLocale() == static_cast<locale_t>(0)) continue;
    const auto up = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), CaseLocale()));
    if (up == c) continue;
    if (const std::optional<uint8_t> byte = ByteOf(up)) upper_[b] = *byte;
  }
  return true;
}

const CodePage* CodePage::Find(unsigned number) {
  if (std::find(std::begin(kDosCodePages), std::end(kDosCodePages), number) ==
      std::end(kDosCodePages))
    return nullptr;
  static std::map<unsigned, std::unique_ptr<CodePage>> tables;  // null: not one
  const std::lock_guard<std::mutex> hold(TablesLock());
  const auto known = tables.find(number);
  if (known != tables.end()) return known->second.get();
  std::unique_ptr<CodePage> page(new CodePage(number));
  bool multiByte = false;
  if (!page->Load(&multiByte)) page.reset();
  return (tables[number] = std::move(page)).get();
}

const CodePage& CodePage::Default() {
  static const CodePage* const page = [] {
    if (const CodePage* found = Find(437)) return found;
    // An iconv without code page 437: every byte 128-255 stands for itself alone.
    static CodePage bare(437);
    bare.SetBytesAsThemselves();
    return static_cast<const CodePage*>(&bare);
  }();
  return *page;
}

std::vector<unsigned> CodePage::Known() {
  std::vector<unsigned> known;
  for (const unsigned n : kDosCodePages) {
    if (Find(n) != nullptr) known.push_back(n);
  }
  return known;
}

std::optional<std::string> CodePage::Problem(unsigned number) {
  if (Find(number) != nullptr) return std::nullopt;
  std::string known;
  for (const unsigned n : Known()) known += (known.empty() ? "" : ", ") + std::to_string(n);
  CodePage probe(number);
  bool multiByte = false;
  const bool dos = std::find(std::begin(kDosCodePages), std::end(kDosCodePages), number) !=
                   std::end(kDosCodePages);
  probe.Load(&multiByte);
  return std::string(multiByte ? "a multi-byte code page"
                     : dos     ? "a DOS code page that iconv does not know"
                               : "not a DOS code page") +
         "; those known: " + known;
}

std::optional<char32_t> CodePage::CharOf(uint8_t byte) const {
  if (byte < 0x80) return byte;
  if (chars_[byte - 0x80] == 0) return std::nullopt;
  return chars_[byte - 0x80];
}

std::optional<uint8_t> CodePage::ByteOf(char32_t c) const {
  if (c < 0x80) return static_cast<uint8_t>(c);
  const auto at =
      std::lower_bound(bytes_.begin(), bytes_.end(), std::pair<char32_t, uint8_t>{c, 0});
  if (at == bytes_.end() || at->first != c) return std::nullopt;
  return at->second;
}

std::string CodePage::Upper(std::string_view dos) const {
  std::string out(dos);
  for (char& c : out) c = static_cast<char>(upper_[static_cast<uint8_t>(c)]);
  return out;
}

std::string CodePage::ToUtf8(std::string_view dos) const {
  if (IsAscii(dos)) return std::string(dos);
  std::string out;
  out.reserve(dos.size() * 2);
  for (const char c : dos) out += utf8_[static_cast<uint8_t>(c)];
  return out;
}

CodePage::NameForm CodePage::DosNameOf(std::string_view host, std::string* dos) const {
  if (IsAscii(host)) {
    dos->assign(host);
    return NameForm::kText;
  }
  std::string out;
  bool lacking = false;
  for (size_t at = 0; at < host.size();) {
    const std::optional<char32_t> c = NextUtf8(host, &at);
    if (!c) {
      dos->assign(host);
      return NameForm::kBytes;
    }
    // Read on all the same: a name that turns out not to be UTF-8 is matched by its bytes.
    const std::optional<uint8_t> byte = ByteOf(*c);
    lacking = lacking || !byte;
    if (byte) out += static_cast<char>(*byte);
  }
  if (lacking) return NameForm::kNone;
  *dos = std::move(out);
  return NameForm::kText;
}

}  // namespace dos
