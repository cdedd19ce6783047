// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/drives/name_match.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>

namespace dos {
namespace {

// The name with each letter and its combining marks as one character where Unicode has one;
// the name itself where it is no UTF-8.
std::string Composed(std::string_view host) {
  utf8proc_uint8_t* composed = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(host.data()),
                   static_cast<utf8proc_ssize_t>(host.size()), &composed,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (length < 0) return std::string(host);
  std::string out(reinterpret_cast<const char*>(composed), static_cast<size_t>(length));
  std::free(composed);
  return out;
}

}  // namespace

std::optional<NameKey> KeyOfHostName(const CodePage& codePage, std::string_view host) {
  NameKey key;
  // Most names: their DOS name is themselves, read as text.
  if (IsAscii(host)) {
    key.dos.assign(host);
    key.folded = codePage.Upper(host);
    return key;
  }
  // A Mac spells Ä as A and a combining diaeresis, which no code page has: names are read
  // composed.
  const CodePage::NameForm form = codePage.DosNameOf(Composed(host), &key.dos);
  if (form == CodePage::NameForm::kNone) return std::nullopt;
  key.bytes = form == CodePage::NameForm::kBytes;
  key.folded = key.bytes ? UpperAscii(key.dos) : codePage.Upper(key.dos);
  return key;
}

std::vector<std::string> MatchingEntries(const std::vector<std::string>& entries,
                                         std::string_view part, const CodePage& codePage) {
  part = WithoutTrailingDot(part);
  const PartKeys keys(codePage, part);
  std::vector<std::string> exact, other;
  for (const std::string& entry : entries) {
    if (IsAscii(entry)) {
      // Most names: their DOS name is themselves.
      if (entry == part) {
        exact.push_back(entry);
      } else if (SameIgnoringAsciiCase(entry, keys.text)) {
        other.push_back(entry);
      }
      continue;
    }
    const std::optional<NameKey> key = KeyOfHostName(codePage, entry);
    if (!key) continue;
    if (key->dos == part) {
      exact.push_back(entry);
    } else if (key->folded == keys.For(*key)) {
      other.push_back(entry);
    }
  }
  // std::string compares as unsigned bytes, which is the byte order wanted here. Two names
  // can both be exact: one in UTF-8, one of the code page's bytes.
  std::sort(exact.begin(), exact.end());
  std::sort(other.begin(), other.end());
  exact.insert(exact.end(), other.begin(), other.end());
  return exact;
}

std::string NewFileName(std::string_view part, const CodePage& codePage) {
  return codePage.ToUtf8(codePage.Upper(WithoutTrailingDot(part)));
}

}  // namespace dos
