# A Debian package of the installation: `cpack -G DEB` in the build folder.

set(METER_PACKAGE_MAINTAINER "Seed 2637a1ae maintainers <maintainers@users.noreply.c-seed-2637a1ae.example>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "thermometers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop software for RS-232 hand-held thermometers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "DK590 for the 590 and 589 RTD thermometers with data logger, Pellorvane for the 520 to 523 "
    "thermocouple thermometers, the headless client meterctl and the virtual meter metersim.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${METER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
# Library dependencies from the binaries themselves (dpkg-shlibdeps, in dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plugins are loaded, not linked: shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# A source package must not take the build folders along.
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")

include(CPack)
