// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/toc_sheet.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "dos/media/sheet_medium.h"

namespace dos {
namespace {

constexpr uint64_t kMostSectors = uint64_t{99} * 60 * 75;
constexpr uint32_t kAudioSectorBytes = 2352;
constexpr uint32_t kSubchannelBytes = 96;
constexpr uint64_t kSamplesPerSector = 588;  // 44100 a second, 75 sectors a second

struct TrackMode {
  std::string_view name;
  SectorLayout layout;
  bool data;
};

// A sector of each mode in a data file: its bytes, where its 2048 data bytes lie.
constexpr TrackMode kModes[] = {
    {"AUDIO", {2352, 0}, false},       {"MODE0", {2336, 0}, false},
    {"MODE1", {2048, 0}, true},        {"MODE1_RAW", {2352, 16}, true},
    {"MODE2", {2336, 8}, true},        {"MODE2_FORM1", {2048, 0}, true},
    {"MODE2_FORM2", {2324, 0}, false}, {"MODE2_FORM_MIX", {2336, 8}, true},
    {"MODE2_RAW", {2352, 24}, true},
};

// The sheet's words: keywords, numbers, times (MM:SS:FF), quoted strings, and braces; a
// comment runs from // to the line's end.
class Words {
 public:
  explicit Words(std::string text) : text_(std::move(text)) {}

  // The next word, or nullopt at the end; a string comes without its quotes.
  std::optional<std::string> Next() {
    Skip();
    if (at_ >= text_.size()) return std::nullopt;
    quoted_ = text_[at_] == '"';
    std::string word;
    if (quoted_) {
      for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
        if (text_[at_] == '\\' && at_ + 1 < text_.size()) ++at_;
        word += text_[at_];
      }
      ++at_;
    } else if (text_[at_] == '{' || text_[at_] == '}') {
      word = text_[at_++];
    } else {
      while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
             text_[at_] != '"' && text_[at_] != '{' && text_[at_] != '}' &&
             text_.compare(at_, 2, "//") != 0) {
        word += text_[at_++];
      }
    }
    return word;
  }
  // The next word if it is a number or a time, without taking anything else.
  std::optional<std::string> NextNumber() {
    Skip();
    if (at_ >= text_.size() ||
        (!std::isdigit(static_cast<unsigned char>(text_[at_])) && text_[at_] != '#')) {
      return std::nullopt;
    }
    return Next();
  }
  bool Quoted() const { return quoted_; }
  int Line() const {
    return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + at_, '\n'));
  }

 private:
  void Skip() {
    while (at_ < text_.size()) {
      if (std::isspace(static_cast<unsigned char>(text_[at_]))) {
        ++at_;
      } else if (text_.compare(at_, 2, "//") == 0) {
        const size_t end = text_.find('\n', at_);
        at_ = end == std::string::npos ? text_.size() : end;
      } else {
        break;
      }
    }
  }

  std::string text_;
  size_t at_ = 0;
  bool quoted_ = false;
};

// A time (MM:SS:FF, in sectors) or a plain number; nullopt for neither. isTime tells which.
std::optional<uint64_t> Amount(const std::string& word, bool& isTime) {
  uint64_t parts[3] = {};
  int n = 0;
  size_t digits = 0;
  for (char c : word) {
    if (c == ':') {
      if (digits == 0 || ++n > 2) return std::nullopt;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 12) {
      parts[n] = parts[n] * 10 + static_cast<uint64_t>(c - '0');
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || (n != 0 && n != 2)) return std::nullopt;
  isTime = n == 2;
  return isTime ? (parts[0] * 60 + parts[1]) * 75 + parts[2] : parts[0];
}

}  // namespace

std::unique_ptr<Medium> OpenTocSheet(const SheetSource& source) {
  const std::string& sheetPath = source.path;
  Words words(ReadSheet(source));
  auto fail = [&](const std::string& what) {
    throw std::invalid_argument(sheetPath + ": not a readable .toc sheet (line " +
                                std::to_string(words.Line()) + ": " + what + ")");
  };

  Sheet sheet;
  std::map<std::string, size_t> fileOf;  // a file named again is the same file
  std::vector<uint64_t> readTo;          // where the last data taken from each file ended
  SheetTrack* track = nullptr;
  bool haveData = false;  // the track has taken its file's data
  uint64_t silent = 0;    // sectors of zeros and silence before it
  uint64_t start = 0;     // where INDEX 01 lies from the track's start

  // Sectors from a time, or from a plain number of `perPlainUnit`ths of one.
  auto sectorsOf = [&](const std::string& word, uint64_t perPlainUnit) -> uint64_t {
    bool isTime = false;
    const std::optional<uint64_t> n = Amount(word, isTime);
    if (!n || (isTime ? *n : *n / perPlainUnit) > kMostSectors) fail("bad length " + word);
    return isTime ? *n : *n / perPlainUnit;
  };
  // Bytes of the track's file from a time (its sectors), or a plain number of bytes (a data
  // file) or of 4-byte samples (audio).
  auto bytesOf = [&](const std::string& word, bool dataFile) -> uint64_t {
    bool isTime = false;
    const std::optional<uint64_t> n = Amount(word, isTime);
    const uint64_t limit = kMostSectors * (kAudioSectorBytes + kSubchannelBytes);
    const uint64_t bytes = !n         ? 0
                           : isTime   ? *n * track->layout.stride
                           : dataFile ? *n
                                      : *n * 4;  // 4-byte samples
    if (!n || bytes > limit) fail("bad length " + word);
    return bytes;
  };
  // Where INDEX 01 lies in the track just read, and the gaps it leaves to the disc.
  auto finishTrack = [&]() {
    if (track == nullptr) return;
    if (!haveData) fail("a track without a data file");
    const uint64_t pregap = start;
    if (pregap < silent) {
      track->silentPregap = pregap;
    } else {
      track->silentPregap = silent;
      track->indexOneAt = track->pregapAt + (pregap - silent) * track->layout.stride;
    }
  };

  while (std::optional<std::string> word = words.Next()) {
    const std::string& w = *word;
    if (words.Quoted()) fail("a string where a keyword belongs");
    if (w == "CD_DA" || w == "CD_ROM" || w == "CD_ROM_XA" || w == "CD_I" || w == "NO" ||
        w == "COPY" || w == "PRE_EMPHASIS" || w == "TWO_CHANNEL_AUDIO" ||
        w == "FOUR_CHANNEL_AUDIO") {
      continue;
    }
    if (w == "CATALOG" || w == "ISRC") {
      words.Next();
    } else if (w == "CD_TEXT") {
      // Titles and performers, in braces that nest.
      if (words.Next() != "{") fail("CD_TEXT without its braces");
      int depth = 1;
      while (depth > 0) {
        const std::optional<std::string> inner = words.Next();
        if (!inner) fail("CD_TEXT without its closing brace");
        if (!words.Quoted() && *inner == "{") ++depth;
        if (!words.Quoted() && *inner == "}") --depth;
      }
    } else if (w == "TRACK") {
      finishTrack();
      const std::optional<std::string> mode = words.Next();
      const TrackMode* found = nullptr;
      for (const TrackMode& m : kModes)
        if (mode && m.name == *mode) found = &m;
      if (found == nullptr) fail("unknown track mode " + mode.value_or(""));
      sheet.tracks.emplace_back();
      track = &sheet.tracks.back();
      track->layout = found->layout;
      track->data = found->data;
      haveData = false;
      silent = 0;
      start = 0;
    } else if (w == "RW" || w == "RW_RAW") {
      // The track's sectors each have their subchannel after them.
      if (track == nullptr || haveData) fail(w + " out of place");
      track->layout.stride += kSubchannelBytes;
    } else if (track == nullptr) {
      fail("\"" + w + "\" before the first TRACK");
    } else if (w == "PREGAP") {
      const uint64_t n = sectorsOf(words.Next().value_or(""), 1);
      silent += n;
      start = n;
    } else if (w == "SILENCE" || w == "ZERO") {
      std::optional<std::string> length = words.Next();
      // ZERO may name the zeros' own mode and subchannel first.
      while (length && !std::isdigit(static_cast<unsigned char>((*length)[0])))
        length = words.Next();
      const uint64_t n = sectorsOf(length.value_or(""), kSamplesPerSector);
      if (haveData) {
        track->silentPostgap += n;
      } else {
        silent += n;
      }
    } else if (w == "FILE" || w == "AUDIOFILE" || w == "DATAFILE") {
      if (haveData) fail("a second file in one track");
      const std::optional<std::string> name = words.Next();
      if (!name || !words.Quoted()) fail(w + " without its file's name");
      auto [it, added] = fileOf.emplace(*name, sheet.files.size());
      if (added) {
        sheet.files.push_back(SheetFile(source, *name));
        readTo.push_back(0);
      }
      track->file = it->second;
      const bool dataFile = w == "DATAFILE";
      // [#offset] then, for FILE, where in the file, then the length. A FILE's start counts
      // from the offset, else from the file's start, as cdrdao read-toc writes the tracks of one
      // file; a DATAFILE without an offset goes on where the file's track before ended.
      uint64_t at = dataFile ? readTo[track->file] : 0;
      std::optional<std::string> next = words.NextNumber();
      if (next && (*next)[0] == '#') {
        bool isTime = false;
        const std::optional<uint64_t> offset = Amount(next->substr(1), isTime);
        if (!offset || isTime) fail("bad offset " + *next);
        at = *offset;
        next = words.NextNumber();
      } else if (at == SheetTrack::kToFileEnd) {
        fail(*name + " is taken to its end by the track before");
      }
      if (!dataFile) {
        if (!next) fail(w + " without its start");
        at += bytesOf(*next, false);
        next = words.NextNumber();
      }
      track->pregapAt = track->indexOneAt = at;
      // Without a length, the data runs to the file's end.
      track->endAt = next ? at + bytesOf(*next, dataFile) : SheetTrack::kToFileEnd;
      readTo[track->file] = track->endAt;
      haveData = true;
    } else if (w == "START") {
      std::optional<std::string> when = words.NextNumber();
      // START alone: INDEX 01 where the track has reached.
      start = when ? sectorsOf(*when, 1) : silent;
    } else if (w == "INDEX") {
      words.Next();
    } else {
      fail("unknown keyword " + w);
    }
  }
  finishTrack();
  return OpenSheetMedium(sheetPath, sheet);
}

}  // namespace dos
