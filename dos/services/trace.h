#pragma once
// The --trace file: one line per DOS call, written in order. Lines are gathered in memory and
// written out when enough have piled up and at the end of every run, however it ends.
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

class Trace {
 public:
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace();

  // Opens (and empties) the file; throws std::system_error when it cannot.
  void Open(const std::string& path);
  bool On() const { return fd_ >= 0; }
  // "AAAA account": AX at the call, four upper-case hexadecimal digits.
  void Line(uint16_t ax, std::string_view account);
  // A line that is no call's: it begins with "--", never with four hexadecimal digits.
  void Note(std::string_view text);
  void Flush();

 private:
  int fd_ = -1;
  std::string pending_;
};

}  // namespace dos
