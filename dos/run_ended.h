#pragma once
// How the layer ends a run: it unwinds to Machine::Run, which returns the status. This is not a
// std::exception on purpose, so that nothing in the system that catches those can stop it.
namespace dos {

struct RunEnded {
  int status;
};

}  // namespace dos
