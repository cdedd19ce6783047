#pragma once
// What the command's options say about the machine a run gets.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dos {

// One --fail FN[:NTH[:CODE]]: the NTH call of the function fails with CODE, host untouched.
struct FailRule {
  uint8_t function = 0;                // AH
  std::optional<uint8_t> subfunction;  // AL, when four digits were given
  unsigned nth = 1;
  uint16_t code = 5;
};

struct MachineConfig {
  // Drive letter (upper case) to host path. Drive C is the current directory unless mapped.
  std::map<char, std::string> drives;
  std::string currentDirectory = ".";
  std::map<char, bool> readOnly;
  std::map<char, uint64_t> freeBytes;
  uint8_t dosMajor = 5;
  uint8_t dosMinor = 0;
  uint32_t memoryKib = 640;
  std::string tracePath;  // empty: no trace
  std::vector<FailRule> failures;
  std::string commandTail;  // at most 126 bytes, without the CR
  // The host files behind handles 0, 1 and 2. Tests point them at pipes and temporary files.
  int hostStdin = 0;
  int hostStdout = 1;
  int hostStderr = 2;
  // The host's reads and writes of buffered files run on a thread of their own, beside the
  // program. Off: every host call is made by the program's thread, one after the other. Off by
  // default: with the files in the host's cache, waking the thread and fetching the bytes that
  // it copied on another processor cost the program more than the system calls it is spared.
  bool overlapHostIo = false;
};

}  // namespace dos
