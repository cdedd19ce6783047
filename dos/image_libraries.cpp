#include "dos/image_libraries.h"

#include <cdio/version.h>

namespace dos {

std::string ImageLibraryVersions() {
  // The library's string also names the host it was built for ("2.1.0 x86_64-pc-linux-gnu");
  // libiso9660 comes with libcdio and carries its version.
  std::string cdio = cdio_version_string;
  cdio.resize(cdio.find(' ') == std::string::npos ? cdio.size() : cdio.find(' '));
  return "libcdio " + cdio + " (libiso9660)";
}

}  // namespace dos
