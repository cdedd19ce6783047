// Clang 14 does not run the consteval constructor of a call site that is a default argument at
// compile time; it calls it, and so the unit lookup, at run time. The fuzz build gives the
// lookup a run-time body here. Report locations then show unit 0, and the fuzz targets never
// compare locations. This file must not include rt/call_site.h, which declares it consteval.
#include <cstdint>
#include <string_view>

namespace rt {

uint32_t UnitOf(std::string_view file);
uint32_t UnitOf(std::string_view) {
  return 0;
}

}  // namespace rt
