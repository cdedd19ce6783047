# ISO 9660 images as drives, read through libiso9660 (Debian: libiso9660-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(ISO9660 REQUIRED IMPORTED_TARGET libiso9660)
target_link_libraries(catconv_dos PUBLIC PkgConfig::ISO9660)
target_compile_definitions(catconv_dos PUBLIC CATCONV_IMAGE_DRIVE=1)
