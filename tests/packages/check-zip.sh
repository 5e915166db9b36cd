#!/usr/bin/env bash
# Makes the Windows zip from build folder $1 (a cross build), unpacks it,
# checks what it holds, and runs the unpacked Paperloom.exe under Wine in
# copies of the unpacked example, its answers redirected from a file in each
# encoding Windows tools write.
#   tests/packages/check-zip.sh BUILD_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: check-zip.sh BUILD_FOLDER}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G ZIP -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
package=$(ls "$work"/package/Paperloom-*.zip)
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$package")
top=$(ls -d "$work"/unpacked/*/)
for file in Paperloom.exe README.txt Example/Offer.docx Example/InformationForPaperloom.xlsx Example/Signature.png \
            Licences/libzip.txt Licences/expat.txt Licences/libdeflate.txt Licences/zlib.txt \
            Licences/gcc-runtime.txt Licences/mingw-w64-runtime.txt; do
  [[ -s $top/$file ]] || { echo "the zip lacks $file"; exit 1; }
done
[[ -d $top/Example/Result ]] || { echo "the zip lacks Example/Result"; exit 1; }
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$top/Licences/gcc-runtime.txt" ||
  { echo "gcc-runtime.txt does not hold the runtime library exception"; exit 1; }

# The answers as Windows tools write them: UTF-8 (Notepad's default), UTF-8
# with a byte-order mark, and UTF-16 little-endian with its mark (PowerShell
# 5's ">"); each run in a fresh copy of the example. A redirected run must
# not wait for Enter.
printf 'Offer.docx\r\nSignature.png\r\n' >"$work/answers-utf8.txt"
printf '\357\273\277Offer.docx\r\nSignature.png\r\n' >"$work/answers-utf8-bom.txt"
printf '\377\376O\0f\0f\0e\0r\0.\0d\0o\0c\0x\0\r\0\n\0S\0i\0g\0n\0a\0t\0u\0r\0e\0.\0p\0n\0g\0\r\0\n\0' \
  >"$work/answers-utf16.txt"
for encoding in utf8 utf8-bom utf16; do
  cp -r "$top/Example" "$work/run-$encoding"
  (cd "$work/run-$encoding" &&
   timeout 120 "$here/../windows/wine.sh" "$top/Paperloom.exe" <"$work/answers-$encoding.txt" >"$work/out.log" 2>&1) ||
    { echo "the run with answers in $encoding failed:"; cat "$work/out.log"; exit 1; }
  if grep -q "Press Enter" "$work/out.log"; then
    echo "the run with answers in $encoding waited for Enter:"; cat "$work/out.log"; exit 1
  fi
  python3 "$here/check-example-run.py" "$work/run-$encoding"
done
