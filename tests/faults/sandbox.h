// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole runs of the program inside this process, on a collection written to a scratch tree: what
// the fuzz targets and the replay of their corpora run.
// The drives lie deep inside the tree, so that a name which escaped its drive would land in a
// directory of the tree, where Contained() finds it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/machine_config.h"
#include "support/temp_dir.h"

namespace faults {

struct RunInput {
  std::string tail;        // the command tail, at most dos::kMaxCommandTail bytes are used
  std::string list;        // E:DIR
  std::string first;       // E:A.DIR
  std::string second;      // E:B.DIR, held as b.dir
  std::string exemptions;  // C:malvorin.dat
  std::string keys;        // typed at the console, terminal runs only
  // Faults, three bytes each: a DOS function that fails (its NTH call, with a DOS error code),
  // or, with the top bit of the first byte set, the bytes free on drive C.
  std::string faults;
};

// Bytes at an offset of a file, the gap before them a hole that reads as zeros: a disc of 40 MB
// whose volume is a few kilobytes costs only those.
struct Piece {
  uint64_t at = 0;
  std::string bytes;
};

// A disc as drive E: the file given as the drive (an image, or a sheet) and the data file beside
// it that a sheet may name, each its bytes with its pieces placed over them.
struct DiscInput {
  std::string name = "IMAGE.ISO";  // IMAGE.CUE or IMAGE.TOC for a sheet
  std::string bytes;
  std::string dataFile;  // D.BIN
  std::vector<Piece> pieces;
  std::vector<Piece> dataPieces;
  // The run's NTH read (3Fh) fails with a read fault, 0 for none: a disc of holes holds a list
  // of gigabytes of zeros for nothing, which the program would read for minutes.
  unsigned failingRead = 0;
};

struct RunResult {
  bool refused = false;  // the machine could not be built: no run
  // A write is failed on purpose; it may be one of the report's own, whose results nobody
  // looks at, so standard error may hold a report cut short.
  bool writesFail = false;
  int status = -1;
  std::string out;
  std::string err;
};

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Standard input is an empty disk file, so no question is ever asked. With a disc, drive E
  // is that disc instead of the medium directory of list and catalogues.
  RunResult Run(const RunInput& c, const DiscInput* disc = nullptr);
  // Standard input and output are a pseudo-terminal with the keys typed ahead, then a Ctrl-C,
  // which ends the run if it asks for more: every question is asked and none waits.
  RunResult RunOnTerminal(const RunInput& c);
  // The file that the last run left in the current directory (drive C), if any.
  std::optional<std::string> Copy(const std::string& name) const;
  // Whether everything outside the two drives is as the sandbox made it.
  bool Contained() const;

 private:
  dos::MachineConfig Prepare(const RunInput& c, const DiscInput* disc);
  void Execute(const dos::MachineConfig& config, RunResult& r);

  support::TempDir dir_;
  std::string root_;
  std::string deepest_;
};

// Cuts a fuzz input into the parts of a collection, separated by the line "==": tail, list,
// the two catalogues, malvorin.dat, the keys and the faults.
RunInput CutCollection(const uint8_t* data, size_t size);

// What is wrong with a run (empty when nothing): it must end with status 0 and nothing on
// standard error, or status 255 and well-formed reports only; and standard output holds
// nothing but "Character ignored: " lines for the letters after the first of the tail, in
// their order.
std::string RunShapeProblem(const RunResult& r, const std::string& tail);
// The same for a run on the terminal, where reports may be followed by the question and its
// answer, and the run may end at a question with a break.
std::string TerminalRunShapeProblem(const RunResult& r);

}  // namespace faults
