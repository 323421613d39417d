# 32-bit Windows, the shipped build, via Debian's mingw-w64. The win32 thread model: the posix one links
# winpthread, which imports GetTickCount64 (Vista) and the vectored exception handler calls (XP), and the file
# would no longer load on Windows 2000, the minimum its header names.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BRENNOW_MINGW_TRIPLET i686-w64-mingw32)
set(BRENNOW_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
