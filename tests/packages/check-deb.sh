#!/usr/bin/env bash
# Makes the Debian package from build folder $1, unpacks it into a scratch
# root (dpkg -x, nothing installed on the machine), checks that its
# dependencies were found, and runs the unpacked program on a copy of the
# unpacked example, answering its two dialogs on the console.
#   tests/packages/check-deb.sh BUILD_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: check-deb.sh BUILD_FOLDER}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
package=$(ls "$work"/package/paperloom_*.deb)
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for library in libzip libexpat1 libdeflate; do
  [[ $depends == *"$library"* ]] || { echo "the dependencies lack $library"; exit 1; }
done

dpkg -x "$package" "$work/root"
cp -r "$work/root/usr/share/paperloom/example" "$work/run"
(cd "$work/run" && printf 'Offer.docx\nSignature.png\n' |
   env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/Paperloom" >"$work/out.log" 2>&1) ||
  { cat "$work/out.log"; exit 1; }
python3 "$here/check-example-run.py" "$work/run"
