# mingw-w64-common.cmake - what both MinGW-w64 toolchains share; the including
# file sets HM_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR first.
#
# Debian's -posix compilers: only they have std::thread and std::mutex with this
# GCC. Everything links with -static, so the programs need no MinGW runtime DLLs
# beside them; our own DLLs are still linked by their import libraries, which
# CMake passes by path.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${HM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HM_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${HM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Static links throughout: FindZLIB takes libz.a, never the import library of
# a DLL (libz.dll.a) whose zlib1.dll would have to ship beside the program.
set(ZLIB_USE_STATIC_LIBS ON)

# pkg-config must not hand the host's libraries to a Windows link.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${HM_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
