#!/usr/bin/env bash
# Makes the Windows zip from build folder $1 (a cross build), unpacks it into a
# folder whose name has a space and non-ASCII letters, checks what it holds,
# and runs the unpacked Paperloom.exe under Wine in the unpacked folder itself,
# as a double-click right after unzipping does, its answers redirected from a
# file: the example must be filled. It does so again in fresh copies of the
# folder with the answers in the other encodings Windows tools write.
#   tests/packages/check-zip.sh BUILD_FOLDER [HOST BUTTON_ID]
# Without HOST and BUTTON_ID the build is taken to have the placeholder
# donation page: the zip must hold no "Donate Now.url" and the run must open
# no page. With them, a build of the program alone with that donation page is
# made in BUILD_FOLDER/donation-package (the same toolchain, libraries and
# release flags): its zip must hold the marker, and the run must open the page
# and rename the marker.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: check-zip.sh BUILD_FOLDER [HOST BUTTON_ID]}")
host=${2:-}
button=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

if [[ -n $host ]]; then
  cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
  package=$build/donation-package
  cmake -S "$(cached CMAKE_HOME_DIRECTORY)" -B "$package" -DCMAKE_TOOLCHAIN_FILE="$(cached CMAKE_TOOLCHAIN_FILE)" \
    -DPAPERLOOM_WINDOWS_PREFIX="$(cached PAPERLOOM_WINDOWS_PREFIX)" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="$(cached CMAKE_CXX_FLAGS_RELEASE)" -DPAPERLOOM_WERROR="$(cached PAPERLOOM_WERROR)" \
    -DPAPERLOOM_BUILD_TESTS=OFF -DPAPERLOOM_DONATION_HOST="$host" -DPAPERLOOM_DONATION_BUTTON_ID="$button" \
    >"$work/build.log" 2>&1 &&
  cmake --build "$package" -j "${PAPERLOOM_JOBS:-$(nproc)}" >>"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; exit 1; }
  build=$package
fi

(cd "$build" && cpack -G ZIP -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
zip=$(ls "$work"/package/Paperloom-*-windows-x86_64.zip)
unpacked="$work/Téléchargements de Zoë"
mkdir "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
top=$unpacked/Paperloom-$version
[[ $(ls -A "$unpacked") == "Paperloom-$version" ]] || fail "the zip does not unpack to the one folder Paperloom-$version: $(ls -A "$unpacked")"

# The ready folder: the program beside the example, an empty Result, the guide
# and the licences, and the donation marker only with a donation page.
expected=$'InformationForPaperloom.xlsx\nLicences\nOffer.docx\nPaperloom.exe\nREADME.txt\nResult\nSignature.png'
[[ -n $host ]] && expected=$'Donate Now.url\n'$expected
[[ $(cd "$top" && LC_ALL=C ls -A) == "$expected" ]] || fail "the folder holds: $(cd "$top" && ls -A | tr '\n' ' ')"
[[ -d $top/Result && -z $(ls -A "$top/Result") ]] || fail "Result is not an empty folder"
# The guide is the build's README.txt, which the readme_text test holds to README.md.
cmp -s "$build/README.txt" "$top/README.txt" || fail "the zip's README.txt is not the one the build made"

# The licences of what is linked into the program, each in full; none points
# to a file of the machine that built it.
for notice in Paperloom libzip expat libdeflate zlib gcc-runtime mingw-w64-runtime GPL-3; do
  [[ -s $top/Licences/$notice.txt ]] || fail "the zip lacks Licences/$notice.txt"
done
ls "$top/Licences" | grep -q -i -E 'google|gtest' && fail "the licences name GoogleTest, which is not linked in"
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$top/Licences/gcc-runtime.txt" ||
  fail "gcc-runtime.txt does not hold the runtime library exception"
grep -q "MIT License" "$top/Licences/Paperloom.txt" || fail "Paperloom.txt is not Paperloom's licence"
if grep -n -E "common-licenses|(^|[[:space:]\`'\"(<])/(usr|etc|home|opt|var|tmp|root|srv|mnt|build)/" "$top"/Licences/*; then
  fail "the licence texts above point to files of the build machine"
fi
for named in $(grep -h -o -E 'Licences\\[A-Za-z0-9.+-]+\.txt' "$top"/Licences/* | sort -u); do
  [[ -s $top/Licences/${named#Licences\\} ]] || fail "a notice names $named, which the zip lacks"
done

# Wine hands a web address to the first of xdg-open, firefox and the like on
# the path: this xdg-open notes what it was asked to open.
mkdir "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/opened.txt"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
# A fresh copy of the folder as unpacked, for the runs with other encodings.
cp -r "$top" "$work/fresh"
printf 'Offer.docx\r\nSignature.png\r\n' >"$work/answers.txt"
(cd "$top" && PATH="$work/bin:$PATH" "$here/../windows/wine.sh" Paperloom.exe <"$work/answers.txt" >"$work/out.log" 2>&1) ||
  { cat "$work/out.log"; exit 1; }
"$here/../windows/wine.sh" --wait-for-server
grep -q "Press Enter" "$work/out.log" && { cat "$work/out.log"; fail "a redirected run waited for Enter"; }
python3 "$here/check-example-run.py" "$top"

if [[ -n $host ]]; then
  address="https://$host/donate?hosted_button_id=$button&source=url"
  [[ -f "$top/Support Us.url" && ! -e "$top/Donate Now.url" ]] || fail "the run did not rename Donate Now.url"
  [[ $(tr -d '\r' <"$top/Support Us.url") == $'[InternetShortcut]\nURL='"$address" ]] ||
    fail "the marker is not an Internet shortcut to $address: $(cat "$top/Support Us.url")"
  [[ $(cat "$work/opened.txt" 2>/dev/null) == "$address" ]] ||
    fail "the run did not open $address once; opened: $(cat "$work/opened.txt" 2>/dev/null)"
else
  [[ ! -e $work/opened.txt && ! -e "$top/Support Us.url" ]] || fail "a run without a donation page opened one"
fi

# The answers as other Windows tools write them: UTF-8 with a byte-order mark
# (Notepad's "UTF-8 with BOM") and UTF-16 little-endian with its mark
# (PowerShell 5's ">"); each run in a fresh copy of the unpacked folder. A
# redirected run must not wait for Enter.
printf '\357\273\277Offer.docx\r\nSignature.png\r\n' >"$work/answers-utf8-bom.txt"
printf '\377\376O\0f\0f\0e\0r\0.\0d\0o\0c\0x\0\r\0\n\0S\0i\0g\0n\0a\0t\0u\0r\0e\0.\0p\0n\0g\0\r\0\n\0' \
  >"$work/answers-utf16.txt"
for encoding in utf8-bom utf16; do
  cp -r "$work/fresh" "$work/run-$encoding"
  (cd "$work/run-$encoding" &&
   PATH="$work/bin:$PATH" timeout 120 "$here/../windows/wine.sh" Paperloom.exe <"$work/answers-$encoding.txt" \
     >"$work/out.log" 2>&1) || { cat "$work/out.log"; fail "the run with answers in $encoding failed"; }
  grep -q "Press Enter" "$work/out.log" && { cat "$work/out.log"; fail "the run with answers in $encoding waited for Enter"; }
  python3 "$here/check-example-run.py" "$work/run-$encoding"
done
"$here/../windows/wine.sh" --wait-for-server
echo "the unpacked folder's runs filled the example with answers in UTF-8, UTF-8 with a mark and UTF-16${host:+, and the first opened the donation page}"
