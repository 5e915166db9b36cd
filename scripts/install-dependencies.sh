#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building and testing need
# and that are not installed yet. Run as root (or with sudo available).
#   scripts/install-dependencies.sh          what building the program needs
#   scripts/install-dependencies.sh --tests  also what the test suite needs
#   scripts/install-dependencies.sh --windows  what the Windows build needs
#   scripts/install-dependencies.sh --packages  what making the Debian package needs
set -euo pipefail

packages=(cmake g++ make pkg-config python3 libzip-dev libexpat1-dev zlib1g-dev libdeflate-dev)
# The Windows build: the cross compilers, Debian's Windows zlib, the tools
# that unpack and build source packages, GoogleTest's sources, rsvg-convert and
# icotool to make the program's icon (wrestool, of icoutils too, reads the
# program's resources back), and Wine with a virtual display and xdotool to run
# the program and its tests.
windowsPackages=(g++-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev make autoconf automake libtool googletest
  librsvg2-bin icoutils wine64 xvfb xdotool)
if [[ "${1:-}" == "--windows" ]]; then
  packages+=("${windowsPackages[@]}")
fi
if [[ "${1:-}" == "--packages" ]]; then
  packages+=(dpkg-dev file)
fi
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(
    libgtest-dev libgmock-dev             # unit tests
    clang libclang-rt-14-dev              # libFuzzer harnesses
    g++-mingw-w64-x86-64 libz-mingw-w64-dev  # compile check of the Windows sources
    libreoffice-writer libreoffice-calc   # real readers and writers of OOXML
    poppler-utils                         # pdftoppm: LibreOffice's PDF of a document as a page image
    locales                               # localedef and the de_DE source: a real locale's separators
    python3 python3-docx python3-openpyxl python3-xlsxwriter
    valgrind
    zenity                                # the file dialog's test against a display it cannot reach
    exfat-fuse exfatprogs                 # saving onto a real exFAT volume
    dpkg-dev file lintian                 # the Debian package, its dependencies and its check
    "${windowsPackages[@]}"
  )
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
