# Cross-compiling for 64-bit Windows with Debian's mingw-w64, e.g.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
# By default the POSIX thread model, so that std::thread and friends work.
# -DTX_MINGW_THREADS=win32 picks the Win32 thread model instead: a program
# that starts no thread then links no winpthread (the stub, whose size every
# puzzle pays).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TX_MINGW_TRIPLE x86_64-w64-mingw32)
if(NOT TX_MINGW_THREADS)
  set(TX_MINGW_THREADS posix)
endif()
# Tried-compile projects configure anew: hand them the choice.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TX_MINGW_THREADS)

set(CMAKE_C_COMPILER ${TX_MINGW_TRIPLE}-gcc-${TX_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${TX_MINGW_TRIPLE}-g++-${TX_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${TX_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine when the build runs them.
find_program(TX_WINE NAMES wine)
if(TX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TX_WINE})
endif()
