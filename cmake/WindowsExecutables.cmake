# What every shipped Windows executable (the window, brennow-report) shares: the maker's name and the version of
# their version records, the oldest Windows their headers declare, and the check of their headers and imports.

set(BRENNOW_MAKER_NAME "Brennow Software"
    CACHE STRING "Maker's name: CompanyName and LegalCopyright of the version record")
if(BRENNOW_MAKER_NAME STREQUAL "")
    message(FATAL_ERROR "BRENNOW_MAKER_NAME must not be empty")
endif()

# A quote inside an RC string is written twice.
string(REPLACE "\"" "\"\"" BRENNOW_RC_MAKER_NAME "${BRENNOW_MAKER_NAME}")
set(BRENNOW_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(BRENNOW_RC_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")

# The shipped 32-bit files declare Windows 2000 (5.0) as their minimum and import only what it has. x64 Windows
# starts at 5.2 (XP x64, Server 2003), so the 64-bit build declares that.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(BRENNOW_PE_MACHINE i386)
    set(BRENNOW_MINIMUM_WINDOWS 5.0)
    set(BRENNOW_CHECKS_IMPORTS ON)
else()
    set(BRENNOW_PE_MACHINE x86-64)
    set(BRENNOW_MINIMUM_WINDOWS 5.2)
    set(BRENNOW_CHECKS_IMPORTS OFF)
endif()

# Gives `target` the header fields of the oldest Windows it runs on and a test that checks them, its subsystem
# (GUI or CONSOLE) and, in the 32-bit build, every imported function against the list `imports`.
function(brennow_shipped_executable target subsystem imports)
    string(REPLACE "." ";" version ${BRENNOW_MINIMUM_WINDOWS})
    list(GET version 0 major)
    list(GET version 1 minor)
    target_link_options(${target} PRIVATE
        "LINKER:--major-os-version,${major},--minor-os-version,${minor}"
        "LINKER:--major-subsystem-version,${major},--minor-subsystem-version,${minor}")
    if(NOT BRENNOW_CHECKS_IMPORTS)
        set(imports "")
    endif()
    if(BUILD_TESTING)
        add_test(NAME ${target}_pe_header
                 COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-pe --subsystem ${subsystem} ${CMAKE_OBJDUMP}
                         $<TARGET_FILE:${target}> ${BRENNOW_PE_MACHINE} ${BRENNOW_MINIMUM_WINDOWS} ${imports})
    endif()
endfunction()
