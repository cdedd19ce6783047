// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the layer ends a run: it unwinds to Machine::Run, which returns the status. This is not a
// std::exception on purpose, so that nothing in the system that catches those can stop it.
namespace dos {

struct RunEnded {
  int status;
  int signal = 0;  // the stop signal that ended the run, if one did

  // A stop signal ends the run with 128 + its number.
  static RunEnded BySignal(int sig) { return {128 + sig, sig}; }
};

}  // namespace dos
