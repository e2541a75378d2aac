# A Debian package of the installation: `cpack -G DEB` in the build folder.

set(METER_PACKAGE_MAINTAINER "Seed 2637a1ae maintainers <maintainers@users.noreply.c-seed-2637a1ae.example>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "thermometers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop software for RS-232 hand-held thermometers")
# Lines of the control file's description: short, as Debian wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "DK590 is the desktop program of the 590 and 589 RTD (Pt100) thermometers\n"
    "with a data logger: live panel, real-time list and graph, download and\n"
    "display of the logger memory, files and printing.\n"
    "\n"
    "Pellorvane is the desktop program of the 520 to 523 thermocouple\n"
    "thermometers: link test, live panel, real-time graph and table, files,\n"
    "printing and graphs of the table.\n"
    "\n"
    "Both talk to the meter over an RS-232 serial line or a USB-serial adapter.\n"
    "The package also holds meterctl, a client for scripts, and metersim, a\n"
    "virtual meter on a pseudo-terminal.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${METER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
# Library dependencies from the binaries themselves (dpkg-shlibdeps, in dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plugins are loaded, not linked: shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Beside every Debian package: its copyright and its history (named
# changelog.gz in a package that is its own upstream).
if(UNIX)
    find_program(METER_GZIP gzip REQUIRED)
    set(METER_PACKAGE_DOC_DIR ${PROJECT_BINARY_DIR}/package-doc)
    add_custom_command(OUTPUT ${METER_PACKAGE_DOC_DIR}/changelog.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/desktop/changelog ${METER_PACKAGE_DOC_DIR}/changelog
        COMMAND ${METER_GZIP} -9nf ${METER_PACKAGE_DOC_DIR}/changelog
        DEPENDS ${PROJECT_SOURCE_DIR}/desktop/changelog
        VERBATIM)
    add_custom_target(package_doc ALL DEPENDS ${METER_PACKAGE_DOC_DIR}/changelog.gz)
    install(FILES ${PROJECT_SOURCE_DIR}/desktop/copyright ${METER_PACKAGE_DOC_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
endif()

# A source package must not take the build folders along.
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")

include(CPack)
