# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX
# thread model, so that std::thread and friends work), e.g.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TX_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TX_MINGW_TRIPLE}-g++-posix)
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
