# The Debian package: `cpack -G DEB` in a build folder makes
# quenmar_VERSION-1_ARCH.deb with /usr/bin/quenmar, its manual pages, and the
# README, copyright and changelog files under /usr/share/doc/quenmar.
#
# The package is reproducible: the same source gives the same bytes, in any
# folder and at any time. Its timestamps are SOURCE_DATE_EPOCH, which, when
# the caller does not set it, is the date of the top entry of
# packaging/changelog, as Debian's own tools take it (packaging/config.cmake).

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

# Debian's documentation files, installed only into the package.
quenmar_generate(debian-doc/changelog.Debian.gz gzip ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/debian-doc)
install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian-doc/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenmar COMPONENT debian EXCLUDE_FROM_ALL)
# One package of both: the program's own install and Debian's files.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};quenmar;Unspecified;/"
    "${CMAKE_BINARY_DIR};quenmar;debian;/")

# The date of the changelog's top entry, in seconds since 1970.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog quenmar_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" quenmar_date "${quenmar_trailer}")
execute_process(COMMAND date -d "${quenmar_date}" +%s OUTPUT_VARIABLE quenmar_changelog_epoch
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE quenmar_status)
if(NOT quenmar_status EQUAL 0 OR NOT quenmar_changelog_epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "packaging/changelog: no date in its top entry's trailer line")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/config.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake)
# The packaged binary carries no .comment section: strip keeps it, and the
# compiler's start-up objects bring one of their own. The build ID stays.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/strip-comment.cmake)

include(CPack)
