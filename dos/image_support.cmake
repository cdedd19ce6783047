# CD images and CD drives as drives: libcdio reads the medium's sectors (Debian:
# libcdio-dev), libisofs its file system (Debian: libisofs-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(CDIO REQUIRED IMPORTED_TARGET libcdio)
pkg_check_modules(ISOFS REQUIRED IMPORTED_TARGET libisofs-1)
target_link_libraries(catconv_dos PUBLIC PkgConfig::CDIO PkgConfig::ISOFS)
target_compile_definitions(catconv_dos PUBLIC CATCONV_IMAGE_DRIVE=1)
