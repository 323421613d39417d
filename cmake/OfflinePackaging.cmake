# The Linux package, included by offline/CMakeLists.txt: "make deb" (cpack in build/native) writes
# build/native/brennow-offline_<version>_<arch>.deb holding /usr/bin/brennow-offline, its man page and, as
# Debian Policy asks, /usr/share/doc/brennow-offline/copyright and changelog.gz. The test offline_deb_lintian
# holds it to lintian. The Windows build trees keep cmake/Packaging.cmake and its ZIP.

set(BRENNOW_DEB_MAINTAINER "Brennow Software <packages@brennow.invalid>"
    CACHE STRING "Maintainer field of the .deb: \"Name <address>\"")

set(packagingSource ${PROJECT_SOURCE_DIR}/offline/packaging)
set(docDir ${CMAKE_INSTALL_DATADIR}/doc/brennow-offline)

# The copyright file in Debian's machine-readable format, its holder and terms taken from LICENSE, which keeps
# the MIT licence's layout. DEP-5 names these terms Expat ("MIT" names several licences there).
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE: expected \"MIT License\", a blank line, \"Copyright (c) YEAR HOLDER\", a blank "
                        "line and the licence's terms")
endif()
set(brennowCopyright "${CMAKE_MATCH_1}")
# A continuation line starts with a space; an empty one is " .".
string(REPLACE "\n\n" "\n.\n" brennowLicenceTerms "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " brennowLicenceTerms " ${brennowLicenceTerms}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
configure_file(${packagingSource}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)

# The changelog of a native package (its version has no Debian revision) is changelog.gz. gzip -n leaves out
# the name and time, so the same changelog always gives the same bytes.
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
add_custom_command(OUTPUT ${changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${packagingSource}/changelog ${changelog}
    COMMAND ${GZIP} -9nf ${changelog}
    DEPENDS ${packagingSource}/changelog
    COMMENT "Compressing the package's changelog"
    VERBATIM)
add_custom_target(brennow-offline-changelog ALL DEPENDS ${changelog}.gz)
add_dependencies(brennow-offline-package brennow-offline-changelog)

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${changelog}.gz DESTINATION ${docDir} COMPONENT Offline)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brennow-offline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${BRENNOW_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${kOfflineSummary}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders the installation makes are 755 whatever the umask of the one who runs cpack.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
# Only the tool's component: GoogleTest's rules, or any a dependency adds, never reach the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Offline;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME brennow-offline)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRENNOW_DEB_MAINTAINER}")
# Debian's section for tools that read other systems' files, where libhivex-bin's hive tools are.
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "brennow-offline reads the registry hive files (SOFTWARE and SYSTEM) of a
Windows installation that does not start, from a mounted volume, a copy
of its hives or a disk image read in place without mounting (raw, split
raw, E01, VHD, VHDX, VMDK, QCOW2 or a block device; every Windows on it),
and prints the product name, version, build, install date, owner, product
ID and the decoded product key: as text, JSON, JSON Lines or CSV, for one
installation or many in one run. Hives and images are opened read-only.")
# dpkg-shlibdeps turns the libraries the tool links (libhivex0, libtsk19 with the image formats' libraries, libqcow1)
# into its Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
