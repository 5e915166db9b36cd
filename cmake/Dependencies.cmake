# Libraries are found by their standard package names, so the same files
# work with Debian's packages and with vcpkg or MSYS2 on Windows.
find_package(PkgConfig QUIET)

# libzip through pkg-config first: Debian's CMake config for libzip names the
# zipcmp, zipmerge and ziptool programs, which live in packages of their own,
# and fails outright when they are not installed. Where there is no
# pkg-config file (vcpkg), libzip's own CMake config is used.
if(PKG_CONFIG_FOUND)
  pkg_check_modules(LIBZIP QUIET IMPORTED_TARGET libzip)
endif()
if(LIBZIP_FOUND)
  add_library(libzip::zip ALIAS PkgConfig::LIBZIP)
  # The Windows build links a static libzip, which does not bring the
  # libraries it needs itself (zlib, advapi32); its pkg-config file lists them.
  if(WIN32)
    set(libzipNeeds ${LIBZIP_STATIC_LIBRARIES})
    list(REMOVE_ITEM libzipNeeds zip)
    target_link_libraries(PkgConfig::LIBZIP INTERFACE ${libzipNeeds})
  endif()
else()
  find_package(libzip CONFIG REQUIRED)
endif()

find_package(EXPAT REQUIRED)
find_package(ZLIB REQUIRED)

# libdeflate compresses the parts a fill rewrites, several times faster than zlib.
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config is needed to find libdeflate (Debian package pkg-config)")
endif()
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
