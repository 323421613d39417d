# The Linux package, included by offline/CMakeLists.txt: "make deb" (cpack in build/native) writes
# build/native/brennow-offline_<version>_<arch>.deb holding /usr/bin/brennow-offline and its man page.
# The Windows build trees keep cmake/Packaging.cmake and its ZIP.

set(BRENNOW_DEB_MAINTAINER "Brennow Software <packages@brennow.invalid>"
    CACHE STRING "Maintainer field of the .deb: \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brennow-offline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${BRENNOW_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${kOfflineSummary}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only the tool's component: GoogleTest's rules, or any a dependency adds, never reach the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Offline;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME brennow-offline)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRENNOW_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "brennow-offline reads the registry hive files (SOFTWARE and SYSTEM) of a
Windows installation that does not start, from a mounted volume or a copy
of its hives, and prints the product name, version, build, install date,
owner, product ID and the decoded product key: as text, JSON, JSON Lines or
CSV, for one installation or many in one run. The hives are opened
read-only.")
# dpkg-shlibdeps turns the libraries the tool links (libhivex0 among them) into its Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
