# Header-only libraries from Debian's packages (nlohmann-json3-dev, libutfcpp-dev), usable by every toolchain.
# The cross compilers must not search /usr/include, where the Linux C library's headers live, so each library
# is reached through a folder that holds only it.
set(brennowHeaderRoot ${CMAKE_BINARY_DIR}/header-libraries)
file(MAKE_DIRECTORY ${brennowHeaderRoot})
foreach(header IN ITEMS /usr/include/nlohmann/json.hpp /usr/include/utf8cpp/utf8.h)
    if(NOT EXISTS ${header})
        message(FATAL_ERROR "${header} is missing: run scripts/deps")
    endif()
endforeach()
file(CREATE_LINK /usr/include/nlohmann ${brennowHeaderRoot}/nlohmann SYMBOLIC)

add_library(brennow_json INTERFACE)
target_include_directories(brennow_json SYSTEM INTERFACE ${brennowHeaderRoot})
add_library(brennow_utf8 INTERFACE)
target_include_directories(brennow_utf8 SYSTEM INTERFACE /usr/include/utf8cpp)
