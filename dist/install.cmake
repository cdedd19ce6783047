# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix (it honours DESTDIR), and the Debian package made
# of the same files: the command, its manual page, its bash completion, the README and the
# sample collection. The command holds no path of the build or of the prefix.
include(GNUInstallDirs)
configure_file(${PROJECT_SOURCE_DIR}/dist/catconv.1.in ${PROJECT_BINARY_DIR}/catconv.1 @ONLY)

# Two components besides the files that both have: `plain`, what only `cmake --install` puts
# there (the manual page as it is, the licence's text), and `debian`, what only the package
# holds (its copyright file and changelog, and the manual page compressed, as Debian's policy
# wants them), which `cmake --install` leaves out.
install(TARGETS catconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/catconv.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT plain)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT plain)
# The bash completion, its lists of options made from the command's table.
add_executable(completion_lists ${PROJECT_SOURCE_DIR}/dist/completion_lists.cpp)
target_link_libraries(completion_lists PRIVATE catconv_app)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/catconv.bash
  COMMAND completion_lists ${PROJECT_SOURCE_DIR}/dist/catconv.bash.in ${PROJECT_BINARY_DIR}/catconv.bash
  DEPENDS completion_lists ${PROJECT_SOURCE_DIR}/dist/catconv.bash.in VERBATIM)
add_custom_target(completion ALL DEPENDS ${PROJECT_BINARY_DIR}/catconv.bash)
install(FILES ${PROJECT_BINARY_DIR}/catconv.bash RENAME catconv
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR}
        PATTERN .gitattributes EXCLUDE)

# `cpack -G DEB` (from the build of the preset `package`): catconv_VERSION_ARCH.deb, installing
# under /usr, its Depends worked out by dpkg-shlibdeps from the libraries the command links.
set(CATCONV_PACKAGE_CONTACT "catconv developers <catconv@example.org>"
    CACHE STRING "The Maintainer of the Debian package: Name <address>")
set(CATCONV_HOMEPAGE "" CACHE STRING "The Homepage of the Debian package (none when empty)")
set(CATCONV_SOURCE_LINE "")  # the copyright file's Source field, with a homepage
if(CATCONV_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CATCONV_HOMEPAGE}")
  set(CATCONV_SOURCE_LINE "\nSource: ${CATCONV_HOMEPAGE}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/dist/copyright ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/dist/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog
               @ONLY)
# gzip -n: no name or time stamp inside, so that the same sources give the same package.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/debian/catconv.1.gz ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND sh -c "gzip -9n <catconv.1 >debian/catconv.1.gz && gzip -9n <debian/changelog >debian/changelog.gz"
  DEPENDS ${PROJECT_BINARY_DIR}/catconv.1 ${PROJECT_BINARY_DIR}/debian/changelog
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
add_custom_target(debian_files ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/catconv.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/debian/catconv.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME catconv)
set(CPACK_PACKAGE_CONTACT "${CATCONV_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert the catalogues of a CD-ROM file collection for use from your disc")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "catconv copies the catalogues that a file collection on a CD-ROM (a directory\n"
  "or a CD image) lists, and puts the drive letter in front of each path, so that\n"
  "the copies point at the collection. It is a re-creation of a DOS utility,\n"
  "running on Linux through a DOS services layer of its own.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries loaded when a medium needs them (dos/image_libraries.cmake): dpkg-shlibdeps
# does not see them.
list(JOIN CATCONV_LOADED_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
