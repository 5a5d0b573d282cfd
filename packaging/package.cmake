# The Debian package: `cpack -G DEB` in a build folder makes
# quenmar_VERSION-1_ARCH.deb with /usr/bin/quenmar, its manual pages, and the
# README, copyright and changelog files under /usr/share/doc/quenmar.
#
# The package is reproducible: the same source and build type give the same
# bytes, in any folder, at any time and under any umask. Its timestamps are
# SOURCE_DATE_EPOCH, which, when the caller does not set it, is the date of
# the top entry of packaging/changelog, as Debian's own tools take it
# (packaging/config.cmake.in).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenmar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bi-weekly payroll for the sales persons of a small firm")
# The long description; CPack puts the summary above it as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quenmar is an interactive, menu-driven console program. The operator types
up to 100 sales persons with their hourly rates and the hours of the two
weeks of a pay period; the program works out overtime, gross pay, four flat
taxes and net pay, lists the records on the screen, saves them to the
tab-separated pay file pay1.txt, and lets a manager change the tax rates
behind a passcode.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quenmar maintainers <quenmar@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Debian's documentation files, installed only into the package. There they
# are compressed, with the manual pages and the README, and every file and
# folder gets its mode (packaging/stage.cmake, after staging).
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenmar
  COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/changelog DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenmar RENAME changelog.Debian
  COMPONENT debian EXCLUDE_FROM_ALL)
# One package of both: the program's own install and Debian's files; not the
# component licence (LICENSE), whose text is the copyright file's.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};quenmar;Unspecified;/"
    "${CMAKE_BINARY_DIR};quenmar;debian;/")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/stage.cmake)
# The modes of the package's own members (packaging/finish.cmake).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/finish.cmake)
# The version check against the changelog and the package's timestamps, read
# by cpack, so that configuring and building need no more than CMake.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/config.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake)

include(CPack)
