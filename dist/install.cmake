# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix (it honours DESTDIR), and the Debian package made
# of the same files: the command, its manual page, its bash completion, the README and the
# sample collection. The command holds no path of the build or of the prefix.
include(GNUInstallDirs)
configure_file(${PROJECT_SOURCE_DIR}/dist/catconv.1.in ${PROJECT_BINARY_DIR}/catconv.1 @ONLY)

install(TARGETS catconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/catconv.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The bash completion, its lists of options made from the command's table.
add_executable(completion_lists ${PROJECT_SOURCE_DIR}/dist/completion_lists.cpp)
target_link_libraries(completion_lists PRIVATE catconv_app)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/catconv.bash
  COMMAND completion_lists ${PROJECT_SOURCE_DIR}/dist/catconv.bash.in ${PROJECT_BINARY_DIR}/catconv.bash
  DEPENDS completion_lists ${PROJECT_SOURCE_DIR}/dist/catconv.bash.in VERBATIM)
add_custom_target(completion ALL DEPENDS ${PROJECT_BINARY_DIR}/catconv.bash)
install(FILES ${PROJECT_BINARY_DIR}/catconv.bash RENAME catconv
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR}
        PATTERN .gitattributes EXCLUDE)

# `cpack -G DEB` in the release build: catconv_VERSION_ARCH.deb, installing under /usr, its
# Depends worked out by dpkg-shlibdeps from the libraries the command links.
set(CATCONV_PACKAGE_CONTACT "catconv developers <catconv@example.org>"
    CACHE STRING "The Maintainer of the Debian package")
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
include(CPack)
