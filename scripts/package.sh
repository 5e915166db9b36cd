#!/usr/bin/env bash
# Makes a package a user installs, into build/packages:
#   scripts/package.sh deb   the Debian package (paperloom_VERSION_amd64.deb),
#                            linked against Debian's shared libraries
#   scripts/package.sh zip   the Windows zip (Paperloom-VERSION-windows-x86_64.zip),
#                            cross-built by scripts/build-windows.sh (which takes
#                            the same options, e.g. --add-source-entries)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-}
shift || true
output=$PWD/build/packages
mkdir -p "$output"
case $kind in
  deb)
    scripts/install-dependencies.sh --packages
    cmake -S . -B build/package-deb -DCMAKE_BUILD_TYPE=Release -DPAPERLOOM_BUILD_TESTS=OFF >/dev/null
    cmake --build build/package-deb -j "$(nproc)"
    (cd build/package-deb && cpack -G DEB -B "$output")
    ;;
  zip)
    scripts/build-windows.sh "$@"
    (cd build/windows/program && cpack -G ZIP -B "$output")
    ;;
  *)
    echo "usage: scripts/package.sh deb|zip" >&2
    exit 2
    ;;
esac
rm -rf "$output/_CPack_Packages"
