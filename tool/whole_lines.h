#pragma once
// Entry lines put straight into the copy's buffer, byte for byte as the WRITELN puts them.
#include <cstdint>

#include "rt/call_site.h"
#include "rt/program.h"
#include "textio/buffer_runs.h"
#include "tool/catconv.h"

namespace tool {

// The report locations of the WRITELN's calls, in order: WriteInteger, WriteChar of the TAB,
// of the letter and of the colon, WriteString, EndStatement.
struct WriteCalls {
  uint32_t location[6];
};

template <size_t N>
void LocateCalls(rt::CallSite here, const int (&offsets)[N], uint32_t (&locations)[N]) {
  for (size_t i = 0; i < N; ++i) locations[i] = static_cast<uint32_t>(here.location + offsets[i]);
}

// The copy as SelectFile finds it, when it is a disk file open for writing byte by byte (which
// a WRITELN does not flush) and its block lies within its segment; null otherwise.
textio::RawBlock Copy(rt::Program& p, textio::FileVar target, dos::FarPtr& at);

// What an entry's line is made of.
struct LineParts {
  int32_t n;
  // The number as WriteInteger writes it, where the source holds it so; null otherwise.
  const uint8_t* number;
  uint8_t numberLength;
  const uint8_t* text;
  uint8_t length;
  // The number and the text lie in conventional memory, which may be read well past them.
  bool inMemory;
};

// Writes an entry's line as the WRITELN does. When the line fills the copy's buffer, the buffer
// goes to DOS at the byte that fills it, from the state that the statement would be in there.
// Returns false, with nothing changed, where the buffer does not allow that.
bool PutLine(rt::Program& p, const ToolVariables& v, uint8_t letter, textio::RawBlock target,
             dos::FarPtr targetAt, const LineParts& line, const WriteCalls& calls);

}  // namespace tool
