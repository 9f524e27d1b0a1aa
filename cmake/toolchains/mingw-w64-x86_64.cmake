# Cross-compiles for 64-bit Windows with Debian's mingw-w64, posix threads variant
# (g++-mingw-w64-x86-64-posix), so std::thread and std::mutex work as on Linux.
# Everything links statically (libstdc++, libgcc, winpthread): the .exe files need no DLL
# beside them on a bare Windows or under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZI516_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZI516_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZI516_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZI516_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the mingw-w64 tree only, never from the
# Linux system's; build-time programs are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${ZI516_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
