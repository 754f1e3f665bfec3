# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix-threads flavour, whose
# libstdc++ has std::thread and std::mutex). Libraries for Windows come only from
# build/windows-deps, which scripts/windows-deps.sh builds from Debian's sources.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VISTARO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VISTARO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VISTARO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VISTARO_MINGW_TRIPLE}-windres)

get_filename_component(VISTARO_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix"
                       ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${VISTARO_MINGW_TRIPLE} ${VISTARO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for Windows only: the host's .pc files would hand out Linux libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${VISTARO_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The stations run Windows 10 or later: the system's headers declare what it has, and nothing
# older is targeted.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")

# One self-contained .exe per program: no libgcc, libstdc++ or winpthread DLL to ship or to
# find beside it under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
