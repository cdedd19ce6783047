// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each fuzz target does with one input, and what it finds wrong (empty: nothing). The
// libFuzzer targets in fuzz/ abort on a finding; the corpus replay test runs the same inputs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sandbox.h"

namespace faults {

// The name check: it reads nothing past the string, its normal form is at most 83 characters
// with no lower-case letter, and a valid name's normal form is valid and normalises to itself.
std::string FileNameProblem(const uint8_t* data, size_t size);
// A catalogue, or when the first byte is odd malvorin.dat, of arbitrary bytes in an otherwise
// good collection; the copies, the status and the reports must be what the conversion model
// works out, once with no question possible and once on a terminal answering yes.
std::string TextReadingProblem(Sandbox& s, const uint8_t* data, size_t size);
// A collection cut from the input (CutCollection), with its faults.
std::string CollectionProblem(Sandbox& s, const uint8_t* data, size_t size);
// Drive E an ISO 9660 image of the input from its sector 16 on (the 32 KiB system area in
// front holds nothing a reader looks at); or, for an input that opens with "#cue\n" or
// "#toc\n", a sheet of that kind made of what follows up to a NUL byte, beside a data file
// D.BIN of the rest (from its sector 16 on, as an image).
std::string ImageProblem(Sandbox& s, const uint8_t* data, size_t size);
// Drive E a medium made of the input after its first byte, which (modulo 4) says how:
//   0     an image file of pieces: a disc of UDF alone, an ISO 9660 image, raw sectors, Nero;
//   1     a file holding the rest as it is: an archive or a compressed file of an image;
//   2, 3  a cue or a .toc sheet of the rest up to a NUL byte, beside D.BIN of the pieces after.
// A piece is a 4-byte offset (its low 28 bits), a 2-byte length, both little-endian, and that
// many bytes placed at the offset; the file ends where the furthest piece ends. The run's
// 2,000th read fails (256 KB read), so that a file of gigabytes of holes is not read to its end.
// Besides a run's shape: archives are unpacked into a folder of the target's own, with room for 32
// MiB a file, which the run leaves empty, and no descriptor stays open after it.
std::string MediaProblem(Sandbox& s, const uint8_t* data, size_t size);
// A collection cut from the input, run on a terminal with its keys typed.
std::string TerminalProblem(Sandbox& s, const uint8_t* data, size_t size);

}  // namespace faults
