# Cross-building the Windows edition on Linux with MinGW-w64 (the posix thread model, for
# std::thread) for 32-bit x86: a 32-bit program runs on 32- and 64-bit Windows and on Windows on
# ARM, so it is the one a disc carries. Programs are linked statically: a disc needs no DLL beyond
# Windows' own.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VERBALUCE_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VERBALUCE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VERBALUCE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VERBALUCE_MINGW_TRIPLE}-windres)
set(CMAKE_STRIP ${VERBALUCE_MINGW_TRIPLE}-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${VERBALUCE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The cross libraries' pkg-config files, not the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${VERBALUCE_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and build-time probes of the cross-built programs run under Wine (its 32-bit loader).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# Static archives only: nothing but Windows' own DLLs may be needed.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_LIBRARY /usr/${VERBALUCE_MINGW_TRIPLE}/lib/libz.a CACHE FILEPATH "")
