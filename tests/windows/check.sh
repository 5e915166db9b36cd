#!/bin/sh
# Runs the Windows compile check in build folder $1; exits 77 (skipped) when
# the mingw-w64 cross compiler is not installed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: check.sh BUILD_FOLDER}
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 &&
   ! command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
  echo "skipped: the mingw-w64 cross compiler (Debian package g++-mingw-w64-x86-64) is not installed"
  exit 77
fi
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/MingwToolchain.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 4
