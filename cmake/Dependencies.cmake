# Libraries are found by their standard package names, so the same files
# work with Debian's packages and with vcpkg or MSYS2 on Windows.
find_package(libzip CONFIG QUIET)
if(NOT TARGET libzip::zip)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  add_library(libzip::zip ALIAS PkgConfig::LIBZIP)
endif()
find_package(EXPAT REQUIRED)
find_package(ZLIB REQUIRED)
# libdeflate compresses the parts a fill rewrites, several times faster than zlib.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
