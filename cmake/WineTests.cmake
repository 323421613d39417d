# Windows tests run on the 64-bit build under wine64; the shipped 32-bit build runs only in the WOW64 world
# (scripts/wow64-world, 64-bit and 32-bit Wine in a Debian tree), started by 64-bit tests.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(BRENNOW_CAN_RUN_WINDOWS ON)
else()
    set(BRENNOW_CAN_RUN_WINDOWS OFF)
endif()

if(BRENNOW_CAN_RUN_WINDOWS AND BUILD_TESTING)
    # One throw-away prefix, wineserver and Xvfb display for the whole run, made by the first test and
    # removed by the last.
    set(BRENNOW_WINE_SESSION ${CMAKE_BINARY_DIR}/wine-session)
    set(BRENNOW_WINE_SESSION_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/wine-session)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BRENNOW_WINE_SESSION_SCRIPT} exec ${BRENNOW_WINE_SESSION})

    add_test(NAME wine_session_start COMMAND ${BRENNOW_WINE_SESSION_SCRIPT} start ${BRENNOW_WINE_SESSION})
    add_test(NAME wine_session_stop COMMAND ${BRENNOW_WINE_SESSION_SCRIPT} stop ${BRENNOW_WINE_SESSION})
    set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 120)
    set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session)
    # The tests run side by side, but those that share what one world's programs share take it in turn
    # (RESOURCE_LOCK wine_session_machine, or wow64_world_machine): its registry, which they change or read
    # twice and compare; its screen and focus; the DLL overrides its programs load by.
endif()

# The shipped 32-bit program, run as on 64-bit Windows: wine64 and wine32 in a Debian tree, the 32-bit side
# under qemu-i386 registered in the world's own binfmt_misc instance. Needs user namespaces and a kernel with
# binfmt_misc per user namespace (6.7 or later) unless it runs i386 code itself; the first start makes the
# tree (minutes).
set(BRENNOW_WOW64_WORLD_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/wow64-world)
execute_process(COMMAND ${BRENNOW_WOW64_WORLD_SCRIPT} check RESULT_VARIABLE brennowWow64Check
                ERROR_VARIABLE brennowWow64Why ERROR_STRIP_TRAILING_WHITESPACE)
if(brennowWow64Check EQUAL 0)
    set(brennowWow64Default ON)
else()
    set(brennowWow64Default OFF)
endif()
option(BRENNOW_WOW64_WORLD "Run the shipped 32-bit program's end-to-end tests in a WOW64 Wine world"
       ${brennowWow64Default})
if(WIN32 AND NOT BRENNOW_WOW64_WORLD AND BRENNOW_WIN32_EXE)
    if(NOT brennowWow64Check EQUAL 0)
        message(STATUS "The shipped 32-bit program's end-to-end tests are left out: ${brennowWow64Why}")
    else()
        message(STATUS "The shipped 32-bit program's end-to-end tests are left out (BRENNOW_WOW64_WORLD=OFF)")
    endif()
endif()
if(BRENNOW_CAN_RUN_WINDOWS AND BUILD_TESTING AND BRENNOW_WOW64_WORLD AND BRENNOW_WIN32_EXE)
    set(BRENNOW_WOW64_WORLD_DIR ${CMAKE_BINARY_DIR}/wow64-world)
    add_test(NAME wow64_world_start COMMAND ${BRENNOW_WOW64_WORLD_SCRIPT} start ${BRENNOW_WOW64_WORLD_DIR})
    add_test(NAME wow64_world_stop COMMAND ${BRENNOW_WOW64_WORLD_SCRIPT} stop ${BRENNOW_WOW64_WORLD_DIR})
    set_tests_properties(wow64_world_start PROPERTIES FIXTURES_SETUP wow64_world TIMEOUT 900)
    set_tests_properties(wow64_world_stop PROPERTIES FIXTURES_CLEANUP wow64_world)

    # The worlds' own scripts: what a world's program can reach, kills at each step of a start, folders and
    # trees they did not make, two at once; a test per file, side by side. The run's two worlds are one of
    # each pair.
    find_program(BRENNOW_BATS bats)
    if(BRENNOW_BATS)
        set(worlds "BRENNOW_TEST_WINE_SESSION=${BRENNOW_WINE_SESSION}"
                   "BRENNOW_TEST_WOW64_WORLD=${BRENNOW_WOW64_WORLD_DIR}")
        foreach(part reach kills lifetime)
            add_test(NAME world_scripts_${part}
                     COMMAND ${BRENNOW_BATS} --timing ${PROJECT_SOURCE_DIR}/scripts/tests/worlds_${part}.bats)
            set_tests_properties(world_scripts_${part} PROPERTIES FIXTURES_REQUIRED "wine_session;wow64_world"
                                                                  TIMEOUT 1500 LABELS wine ENVIRONMENT "${worlds}")
        endforeach()
    endif()
endif()

# brennow-report.exe of the 32-bit build tree that BRENNOW_WIN32_EXE's brennow.exe is in.
if(BRENNOW_WIN32_EXE)
    cmake_path(ABSOLUTE_PATH BRENNOW_WIN32_EXE BASE_DIRECTORY ${CMAKE_BINARY_DIR} OUTPUT_VARIABLE win32Exe)
    cmake_path(GET win32Exe PARENT_PATH win32Shell)
    cmake_path(GET win32Shell PARENT_PATH win32Build)
    set(BRENNOW_WIN32_REPORT_EXE ${win32Build}/report/brennow-report.exe)
endif()
