# Cross compiling for 64-bit Windows with Debian's mingw-w64 (the
# posix-threads compilers where installed: std::thread and std::mutex need
# them). PAPERLOOM_WINDOWS_PREFIX, when set, is where the Windows builds of
# the libraries are installed; they are looked for there and in the mingw
# sysroot only, never among the build machine's own libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingwHost x86_64-w64-mingw32)
find_program(PAPERLOOM_MINGW_CXX NAMES ${mingwHost}-g++-posix ${mingwHost}-g++ REQUIRED)
find_program(PAPERLOOM_MINGW_CC NAMES ${mingwHost}-gcc-posix ${mingwHost}-gcc REQUIRED)
find_program(PAPERLOOM_MINGW_RC NAMES ${mingwHost}-windres REQUIRED)
set(CMAKE_CXX_COMPILER ${PAPERLOOM_MINGW_CXX})
set(CMAKE_C_COMPILER ${PAPERLOOM_MINGW_CC})
set(CMAKE_RC_COMPILER ${PAPERLOOM_MINGW_RC})
# One self-contained executable: without -static it would import zlib1.dll,
# libstdc++-6.dll and libgcc_s_seh-1.dll, which a Windows machine lacks.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(ZLIB_USE_STATIC_LIBS ON CACHE BOOL "Link zlib statically")

# Passed on to the try-compile projects CMake configures on its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PAPERLOOM_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${mingwHost})
if(PAPERLOOM_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${PAPERLOOM_WINDOWS_PREFIX})
  # pkg-config reads the prefix's own .pc files only, never the build machine's.
  set(ENV{PKG_CONFIG_LIBDIR} ${PAPERLOOM_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
