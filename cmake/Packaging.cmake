# The release file: "cmake --build --preset win32 --target package" writes Brennow-<version>-win32.zip
# holding brennow.exe, brennow-report.exe (its console companion), readme.txt and license.txt (LICENSE),
# nothing else.

# Notepad before Windows 10 shows a file without CR as one long line.
configure_file(${PROJECT_SOURCE_DIR}/shell/resources/readme.txt.in ${PROJECT_BINARY_DIR}/readme.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/license.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS brennow brennow-report RUNTIME DESTINATION . COMPONENT Brennow)
install(FILES ${PROJECT_BINARY_DIR}/readme.txt ${PROJECT_BINARY_DIR}/license.txt DESTINATION . COMPONENT Brennow)

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(BRENNOW_PACKAGE_PLATFORM win32)
else()
    set(BRENNOW_PACKAGE_PLATFORM win64)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Brennow)
set(CPACK_PACKAGE_VENDOR "${BRENNOW_MAKER_NAME}")
set(CPACK_PACKAGE_FILE_NAME "Brennow-${PROJECT_VERSION}-${BRENNOW_PACKAGE_PLATFORM}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Only our component: rules that a dependency might add never reach the release file.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Brennow;/")
include(CPack)
