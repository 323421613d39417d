# Windows tests run on the 64-bit build under wine64. The 32-bit build is checked but never run: this
# machine's kernel cannot execute 32-bit code, so 32-bit Wine cannot start.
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
endif()
