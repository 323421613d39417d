# Settings every target of ours shares: strict warnings on every toolchain, Unicode Win32, lean binaries.

set(BRENNOW_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused -Werror)

function(brennow_target_defaults target)
    target_compile_options(${target} PRIVATE ${BRENNOW_WARNINGS})
    if(WIN32)
        target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                     _WIN32_WINNT=0x0601)
        target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
        target_link_options(${target} PRIVATE -Wl,--gc-sections $<$<CONFIG:Release,MinSizeRel>:-s>)
        # The shipped executable has a size budget: optimise for size. And the C++ runtime's default terminate
        # handler prints the exception's demangled name to stderr, which a GUI program does not have; it pulls
        # in the demangler and printf. Plain abort() instead.
        target_compile_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-Os>)
        if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
            set(symbolPrefix _)
        endif()
        target_link_options(${target} PRIVATE
            -Wl,--defsym,${symbolPrefix}_ZN9__gnu_cxx27__verbose_terminate_handlerEv=${symbolPrefix}abort)
        # Libraries carry the compiler's intermediate code beside their machine code: a program linked as usual
        # (the window, the tests) takes the machine code, one optimised at link time (brennow_link_time_optimised)
        # the intermediate code of all its libraries. The archives need no plugin to be indexed: their index lists
        # the machine code's symbols. A program linked as usual does without the linker plugin, which would take the
        # intermediate code and, on PE, clash with the same inline functions compiled as machine code elsewhere.
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
            target_compile_options(${target} PRIVATE "$<$<CONFIG:Release,MinSizeRel>:-flto;-ffat-lto-objects>")
        else()
            target_link_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-fno-use-linker-plugin>)
        endif()
    endif()
    # Debian's hardening, for programs that read files from anywhere: buffer functions checked where the optimiser
    # knows the sizes, a stack protector, and relocations resolved and made read-only at start.
    if(BRENNOW_HARDENING AND NOT WIN32 AND NOT BRENNOW_SANITIZE)
        target_compile_definitions(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
        target_compile_options(${target} PRIVATE -fstack-protector-strong)
        target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
    endif()
    if(BRENNOW_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                                                 -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# A Windows program optimised across its files and libraries at link time, in Release. One partition keeps the result
# the same from run to run.
function(brennow_link_time_optimised target)
    if(WIN32)
        set(release $<CONFIG:Release,MinSizeRel>)
        target_compile_options(${target} PRIVATE $<${release}:-flto>)
        target_link_options(${target} PRIVATE "$<${release}:-flto;-fuse-linker-plugin;-flto-partition=one>")
    endif()
endfunction()

# A GoogleTest executable of ours, registered with CTest: natively each test case on its own (with the test
# PROPERTIES given, such as the fixtures it needs); on Windows as one process under the run's Wine session (each Wine
# process start costs time).
function(brennow_add_gtest target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;PROPERTIES" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    brennow_target_defaults(${target})
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
    if(NOT WIN32)
        include(GoogleTest)
        if(ARG_PROPERTIES)
            gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30 PROPERTIES ${ARG_PROPERTIES})
        else()
            gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30)
        endif()
    elseif(BRENNOW_CAN_RUN_WINDOWS)
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine_session LABELS wine ${ARG_PROPERTIES})
    endif()
endfunction()
