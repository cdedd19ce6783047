// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The DOS code page of a run: the character that each byte 128-255 of DOS text stands for.
// DOS names and the program's text are bytes of the code page, the host's names and terminal
// speak UTF-8; this is where the two meet. A code page's table is made from the host's iconv,
// once per process: bytes below 128 are ASCII in every DOS code page.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos {

// The character that the UTF-8 sequence at text[*at] encodes, with *at moved past it; none
// (and *at moved by one byte) where no valid sequence starts there: a stray continuation, an
// overlong form, a surrogate, beyond U+10FFFF or cut short.
std::optional<char32_t> NextUtf8(std::string_view text, size_t* at);
// The number of bytes of the UTF-8 sequence that `lead` begins; 0 for a byte that begins none.
size_t Utf8Length(uint8_t lead);
// Whether `bytes` are a UTF-8 character or the beginning of one that more bytes can complete.
bool BeginsUtf8(std::string_view bytes);
std::string Utf8Of(char32_t c);

class CodePage {
 public:
  // The code page of that number, or nullptr when it is no DOS code page or the host's iconv
  // knows none of it that is single-byte with ASCII below 128. Tables are made once and kept.
  static const CodePage* Find(unsigned number);
  // Code page 437, DOS's own, the default.
  static const CodePage& Default();
  // Why `number` cannot be the code page, in one line (after "--codepage N: "); none when it
  // can. Names the DOS code pages that iconv knows.
  static std::optional<std::string> Problem(unsigned number);
  // The numbers that Find takes, in increasing order.
  static std::vector<unsigned> Known();

  unsigned Number() const { return number_; }
  // The character of a byte; none for a byte 128-255 that the code page leaves undefined.
  std::optional<char32_t> CharOf(uint8_t byte) const;
  std::optional<uint8_t> ByteOf(char32_t c) const;
  // DOS's upper case: a-z, and each letter whose upper case is in the code page.
  uint8_t Upper(uint8_t byte) const { return upper_[byte]; }
  // Every byte of the name in upper case.
  std::string Upper(std::string_view dos) const;

  // Text of the code page in UTF-8; a byte that the code page leaves undefined stays itself.
  std::string ToUtf8(std::string_view dos) const;
  // The UTF-8 form of one byte (the byte itself below 128).
  std::string_view Utf8OfByte(uint8_t byte) const { return utf8_[byte]; }

  // How a host name reads as a DOS name.
  enum class NameForm : uint8_t {
    kText,   // valid UTF-8 (ASCII among it): its characters in the code page
    kBytes,  // not UTF-8 (an old disc, a DOS-era copy): its bytes as they are
    kNone,   // UTF-8 with a character the code page lacks: no DOS name
  };
  // The DOS name of a host name into *dos (left as it is for kNone).
  NameForm DosNameOf(std::string_view host, std::string* dos) const;

 private:
  explicit CodePage(unsigned number) : number_(number) {}
  // Fills the tables from iconv: false when it knows no such code page, or knows it as one
  // that is not single-byte and ASCII below 128 (*multiByte then says which).
  bool Load(bool* multiByte);
  // Upper case for a-z alone, and every byte its own UTF-8 form: the tables before the code
  // page's characters are known.
  void SetBytesAsThemselves();

  unsigned number_;
  std::array<char32_t, 128> chars_{};                // of bytes 128-255; 0 where none
  std::vector<std::pair<char32_t, uint8_t>> bytes_;  // character to byte, by character
  std::array<uint8_t, 256> upper_{};
  std::array<std::string, 256> utf8_;
};

// True when every byte is below 128.
bool IsAscii(std::string_view text);

}  // namespace dos
