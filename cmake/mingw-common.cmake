# The thread model picks the compiler: "posix" (winpthread, needed for std::thread and std::mutex) or "win32"
# (no threading library: the runtime uses the Win32 API directly and imports nothing newer than Windows 2000).
set(CMAKE_C_COMPILER ${BRENNOW_MINGW_TRIPLET}-gcc-${BRENNOW_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${BRENNOW_MINGW_TRIPLET}-g++-${BRENNOW_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${BRENNOW_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${BRENNOW_MINGW_TRIPLET}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${BRENNOW_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# libgcc, libstdc++ (and winpthread, with the posix model) linked in: the executables import system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
