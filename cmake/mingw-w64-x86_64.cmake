# Cross-compiles for Windows x64 with Debian's mingw-w64, in its posix thread model (winpthreads
# beneath std::thread and pthread_mutex). The C and C++ runtimes and winpthreads are linked into
# the executable, so it needs no DLL beyond Windows' own and the libraries shipped beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Stripped: a viewer needs no symbols.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
