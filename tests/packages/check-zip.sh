#!/usr/bin/env bash
# Makes the Windows zip from build folder $1 (a cross build), unpacks it,
# checks what it holds, and runs the unpacked Paperloom.exe under Wine in a
# copy of the unpacked example, its answers redirected from a file.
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

cp -r "$top/Example" "$work/run"
printf 'Offer.docx\r\nSignature.png\r\n' >"$work/answers.txt"
(cd "$work/run" && "$here/../windows/wine.sh" "$top/Paperloom.exe" <"$work/answers.txt" >"$work/out.log" 2>&1) ||
  { cat "$work/out.log"; exit 1; }
python3 "$here/check-example-run.py" "$work/run"
