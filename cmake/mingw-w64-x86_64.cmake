# Cross-building for 64-bit Windows with mingw-w64 (Debian:
# g++-mingw-w64-x86-64-posix), the suite run under wine:
#   cmake -B build-windows -S . -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DBUILD_TESTING=ON
#   cmake --build build-windows -j4 && ctest --test-dir build-windows -j4
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(quenmar_mingw x86_64-w64-mingw32)
# The posix thread model: the C++ library's std::thread and mutexes, which
# GoogleTest uses.
set(CMAKE_C_COMPILER ${quenmar_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quenmar_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${quenmar_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${quenmar_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The programs need no DLL beside the system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# ctest runs the Windows programs through wine (wine64 where it is apart).
find_program(QUENMAR_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENMAR_WINE})
