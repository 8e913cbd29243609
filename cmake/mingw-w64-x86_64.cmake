# Cross-compiles road2trk for 64-bit Windows with MinGW-w64 (the posix thread
# variant, which GoogleTest needs). ctest runs the Windows tests under Wine.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ROAD2TRK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ROAD2TRK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ROAD2TRK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ROAD2TRK_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ROAD2TRK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One self-contained executable: the C and C++ runtimes linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Debian's wine wrapper asks for the 32-bit Wine on every start: use the
# 64-bit loader directly when it is there.
find_program(ROAD2TRK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CACHE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ROAD2TRK_WINE})
