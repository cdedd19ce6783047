// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/media/cue_sheet.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "dos/loaded_library.h"
#include "dos/media/sheet_medium.h"

extern "C" {
#include <libcue.h>
}

namespace dos {
namespace {

// clang-format off
#define CATCONV_LIBCUE_FUNCTIONS(F) \
  F(cd_delete) \
  F(cd_get_ntrack) \
  F(cd_get_track) \
  F(cue_parse_string) \
  F(track_get_filename) \
  F(track_get_index) \
  F(track_get_mode) \
  F(track_get_zero_post) \
  F(track_get_zero_pre)
// clang-format on

CATCONV_LOADED_LIBRARY(Libcue, Cue, CATCONV_LIBCUE_SONAME, "a cue sheet", CATCONV_LIBCUE_FUNCTIONS)

constexpr long kMostFrames = long{99} * 60 * 75;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

void UpperCase(std::string& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
}

// A number of one or two digits from 1 to 99, as a sheet numbers its tracks and sessions; 0
// for anything else.
int SmallNumber(const std::string& word) {
  if (word.empty() || word.size() > 2) return 0;
  int n = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// A time MM:SS:FF in sectors; -1 for anything else.
long Frames(const std::string& word) {
  long parts[3] = {};
  int n = 0;
  size_t digits = 0;
  for (char c : word) {
    if (c == ':' && digits > 0 && n < 2) {
      ++n;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 4) {
      parts[n] = parts[n] * 10 + (c - '0');
      ++digits;
    } else {
      return -1;
    }
  }
  if (n != 2 || digits == 0 || parts[1] >= 60 || parts[2] >= 75) return -1;
  return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

// What the sheet says of a track beside what libcue keeps: its session, and the gaps before it
// that its REM lines give when it opens a session (archival dumpers write them where a disc's
// lead-out, lead-in or pregap differs from the standard).
struct TrackNotes {
  int session = 1;
  std::optional<uint64_t> leadOut, leadIn, pregap;
};

// The sheet as libcue takes it, and the notes of each of its tracks. libcue knows its keywords
// in capitals only, takes a byte order mark for characters it does not know and a last line
// without its line end for a syntax error, while writers of sheets differ in all three; so the
// copy has no byte order mark, its keywords (a line's first word, a FILE line's type, a TRACK
// line's mode) in capitals and a line end at its end, and is otherwise the sheet: flags it does
// not know it passes over. libcue keeps no REM SESSION and no gaps, so those are taken here,
// and the track numbers it does not check.
struct Normalised {
  std::string text;
  std::vector<TrackNotes> tracks;  // one a TRACK line
};

Normalised Normalise(std::string sheet, const std::function<void(const std::string&)>& fail) {
  Normalised n;
  if (sheet.compare(0, 3, "\xEF\xBB\xBF") == 0) sheet.erase(0, 3);
  if (!sheet.empty() && sheet.back() != '\n') sheet += "\r\n";
  TrackNotes next;
  std::set<int> numbers;
  int lineNumber = 0;
  size_t line = 0;
  while (line < sheet.size()) {
    ++lineNumber;
    auto refuse = [&](const std::string& why) {
      fail("not a readable cue sheet (line " + std::to_string(lineNumber) + ": " + why + ")");
    };
    size_t end = sheet.find('\n', line);
    if (end == std::string::npos) end = sheet.size();
    // The line's words, up to the first quoted one.
    std::vector<std::pair<size_t, size_t>> words;
    size_t at = line;
    while (at < end) {
      while (at < end && IsBlank(sheet[at])) ++at;
      if (at == end) break;
      const size_t from = at;
      if (sheet[at] == '"') {
        const size_t close = sheet.find('"', at + 1);
        at = close == std::string::npos || close > end ? end : close + 1;
      } else {
        while (at < end && !IsBlank(sheet[at])) ++at;
      }
      words.emplace_back(from, at);
    }
    auto word = [&](size_t i) {
      return sheet.substr(words[i].first, words[i].second - words[i].first);
    };
    if (!words.empty()) {
      UpperCase(sheet, words[0].first, words[0].second);
      const std::string keyword = word(0);
      if (keyword == "FILE" && words.size() >= 3) {
        UpperCase(sheet, words.back().first, words.back().second);
      } else if (keyword == "TRACK") {
        if (words.size() >= 3) UpperCase(sheet, words[2].first, words[2].second);
        const std::string number = words.size() >= 2 ? word(1) : "";
        if (SmallNumber(number) == 0) refuse("track number " + number);
        if (!numbers.insert(SmallNumber(number)).second) refuse("track " + number + " twice");
        n.tracks.push_back(next);
        const int session = next.session;
        next = TrackNotes{};
        next.session = session;
      } else if (keyword == "REM" && words.size() >= 3) {
        std::string what = word(1);
        UpperCase(what, 0, what.size());
        if (what == "SESSION") {
          next.session = SmallNumber(word(2));
          if (next.session == 0) refuse("session number " + word(2));
        } else if (what == "LEAD-OUT" || what == "LEAD-IN" || what == "PREGAP") {
          const long frames = Frames(word(2));
          if (frames < 0 || frames > kMostFrames) refuse("bad time " + word(2) + " for " + what);
          (what == "LEAD-OUT"  ? next.leadOut
           : what == "LEAD-IN" ? next.leadIn
                               : next.pregap) = static_cast<uint64_t>(frames);
        }
      }
    }
    line = end + 1;
  }
  n.text = std::move(sheet);
  return n;
}

// libcue reports what it cannot parse on standard error, which belongs to the program: while it
// parses, its reports go to a memory file, and the first is kept as the reason.
Cd* Parse(const std::string& text, std::string& report) {
  const int memory = memfd_create("libcue reports", MFD_CLOEXEC);
  const int saved = memory < 0 ? -1 : dup(2);
  if (saved >= 0) {
    std::fflush(stderr);
    dup2(memory, 2);
  }
  Cd* cd = Cue().cue_parse_string(text.c_str());
  if (saved >= 0) {
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    char first[200] = {};
    const ssize_t got = pread(memory, first, sizeof first - 1, 0);
    report.assign(first, got > 0 ? static_cast<size_t>(got) : 0);
    report = report.substr(0, report.find('\n'));
  }
  if (memory >= 0) close(memory);
  return cd;
}

// How a track's sectors lie in its file, for each mode a sheet names; false for sectors that
// hold no 2048-byte data (audio, mode 2 form 2).
bool LayoutOf(TrackMode mode, SectorLayout& layout) {
  switch (mode) {
    case MODE_MODE1:
    case MODE_MODE2_FORM1:
      layout = {2048, 0};
      return true;
    case MODE_MODE1_RAW:
      layout = {2352, 16};  // after the sync pattern and the header
      return true;
    case MODE_MODE2:
      layout = {2336, 8};  // after the subheader
      return true;
    case MODE_MODE2_RAW:
      layout = {2352, 24};  // after the sync pattern, the header and the subheader
      return true;
    case MODE_MODE2_FORM2:
      layout = {2324, 0};
      return false;
    case MODE_MODE2_FORM_MIX:
      layout = {2332, 0};
      return false;
    case MODE_AUDIO:
      break;
  }
  layout = {2352, 0};
  return false;
}

}  // namespace

std::unique_ptr<Medium> OpenCueSheet(const SheetSource& source) {
  const std::string& sheetPath = source.path;
  auto fail = [&](const std::string& reason) {
    throw std::invalid_argument(sheetPath + ": " + reason);
  };
  std::string bytes = ReadSheet(source);
  if (bytes.find('\0') != std::string::npos) fail("not a cue sheet (it holds a NUL byte)");
  const Normalised normalised = Normalise(std::move(bytes), fail);

  std::string report;
  Cd* cd = Parse(normalised.text, report);
  if (cd == nullptr) fail("not a readable cue sheet (libcue: " + report + ")");
  const std::unique_ptr<Cd, void (*)(Cd*)> held(cd, Cue().cd_delete);
  const int tracks = Cue().cd_get_ntrack(cd);
  if (tracks <= 0 || static_cast<size_t>(tracks) != normalised.tracks.size())
    fail("not a readable cue sheet (libcue: its tracks cannot be read)");

  Sheet sheet;
  // Where the track before ended in its file: the frame of its INDEX 01, that frame's byte, and
  // the bytes of its sectors, by which the frames after it are counted until the next track.
  long frame = 0;
  uint64_t byte = 0;
  uint32_t stride = 0;
  for (int i = 1; i <= tracks; ++i) {
    const Track* track = Cue().cd_get_track(cd, i);
    const char* name = Cue().track_get_filename(track);
    if (name == nullptr) fail("track " + std::to_string(i) + " has no FILE");
    SheetTrack t;
    t.data = LayoutOf(Cue().track_get_mode(track), t.layout);
    const TrackNotes& notes = normalised.tracks[static_cast<size_t>(i - 1)];
    t.session = notes.session;
    t.leadOut = notes.leadOut;
    t.leadIn = notes.leadIn;
    t.sessionPregap = notes.pregap;
    if (sheet.files.empty() || sheet.files.back().named != name) {
      sheet.files.push_back(SheetFile(source, name));
      frame = 0;
      byte = 0;
      stride = t.layout.stride;
    }
    t.file = sheet.files.size() - 1;
    const long one = Cue().track_get_index(track, 1);
    const long zero = Cue().track_get_index(track, 0) >= 0 ? Cue().track_get_index(track, 0) : one;
    if (one < 0 || one > kMostFrames || zero > one || zero < frame)
      fail("track " + std::to_string(i) + " has its INDEX 01 out of place");
    t.pregapAt = byte + static_cast<uint64_t>(zero - frame) * stride;
    t.indexOneAt = t.pregapAt + static_cast<uint64_t>(one - zero) * t.layout.stride;
    // libcue gives a pregap that the file holds (INDEX 00) as one too: only PREGAP is silent.
    const long pregap = Cue().track_get_zero_pre(track), postgap = Cue().track_get_zero_post(track);
    if (Cue().track_get_index(track, 0) < 0 && pregap > 0)
      t.silentPregap = static_cast<uint64_t>(pregap);
    if (postgap > 0) t.silentPostgap = static_cast<uint64_t>(postgap);
    frame = one;
    byte = t.indexOneAt;
    stride = t.layout.stride;
    sheet.tracks.push_back(t);
  }
  return OpenSheetMedium(sheetPath, sheet);
}

}  // namespace dos
