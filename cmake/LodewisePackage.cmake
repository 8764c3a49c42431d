# Installing lodewise and packing it for Debian.
#
# `cmake --install` puts under the prefix exactly:
#   bin/lodewise
#   share/man/man1/lodewise.1
#   share/doc/lodewise/README.md, share/doc/lodewise/copyright
#   share/bash-completion/completions/lodewise
#
# `cpack -G DEB` in the build folder packs the same files under /usr into
# lodewise_<version>_<arch>.deb, laid out as Debian policy asks: the binary
# stripped, the manual page compressed, and the Debian changelog beside the
# copyright file (packaging/debian-staging.cmake does these).

include(GNUInstallDirs)

set(LODEWISE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# The manual page names the project's version in its title line.
configure_file(${LODEWISE_PACKAGING_DIR}/lodewise.1.in ${PROJECT_BINARY_DIR}/lodewise.1 @ONLY)

install(TARGETS lodewise RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/lodewise.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${LODEWISE_PACKAGING_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${LODEWISE_PACKAGING_DIR}/lodewise.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME lodewise)

# The changelog's latest entry names the version being packed; a version
# raised in project() without an entry would give a package whose changelog
# describes another release.
file(STRINGS ${LODEWISE_PACKAGING_DIR}/changelog lodewise_changelog_head LIMIT_COUNT 1)
if(NOT lodewise_changelog_head MATCHES "^lodewise \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${lodewise_changelog_head}': "
                      "its latest entry must be for version ${PROJECT_VERSION}, the project's")
endif()

set(LODEWISE_MAINTAINER "Seed ff1e4c02 maintainers <maintainers@users.noreply.c-seed-ff1e4c02.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME lodewise)
set(CPACK_PACKAGE_VENDOR "the lodewise developers")
set(CPACK_PACKAGE_CONTACT "${LODEWISE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "yearly costs and earnings of each truck of a fleet")
set(CPACK_PACKAGE_DESCRIPTION
"lodewise is a full-screen, keyboard-driven terminal program with which a
trucking operator works out what each truck costs and earns in a year.
For every truck it keeps 26 operating figures (miles, fuel, per-mile,
weekly, monthly and yearly expenses, and the rates and volumes that bring
in revenue) and computes the annual analysis: variable and fixed expenses,
revenue, cost per mile and per month, and net pre-tax earnings. A truck's
analysis prints through CUPS. From the shell, its commands give the whole
fleet's figures with each truck's break-even pay per loaded mile, work the
fleet out with changed figures, print reports, and export the trucks as
CSV or JSON and import them from CSV.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LODEWISE_MAINTAINER}")
# Depends comes from the libraries the binary links (dpkg-shlibdeps);
# libcups is opened with dlopen at the first printed report, so the program
# runs without it and it is only recommended. libsqlite3 is opened with
# dlopen too, at the log's first use, but the log's commands need it: it is
# named here, since shlibdeps no longer sees it (SQLITE_OPEN_NOFOLLOW came
# with 3.31).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqlite3-0 (>= 3.31)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libcups2)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${LODEWISE_PACKAGING_DIR}/debian-staging.cmake)
set(CPACK_LODEWISE_CHANGELOG ${LODEWISE_PACKAGING_DIR}/changelog)
set(CPACK_LODEWISE_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_LODEWISE_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_LODEWISE_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_LODEWISE_STRIP ${CMAKE_STRIP})
include(CPack)
