#!/usr/bin/env bash
# Makes the Debian package from build folder $1, has lintian check it (any
# error or warning fails), unpacks it into a scratch root (dpkg -x, nothing
# installed on the machine), checks that its dependencies were found, that it
# holds the manual page, the changelog of its version and the licence, and
# runs the unpacked program on a copy of the unpacked example, answering its
# two dialogs on the console.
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

status=0
lintian --fail-on error,warning "$package" >"$work/lintian.log" 2>&1 || status=$?
grep -v "root privileges is not recommended" "$work/lintian.log" || true
[[ $status -eq 0 ]] || { echo "lintian found errors or warnings in the package"; exit 1; }

dpkg -x "$package" "$work/root"
documents=$work/root/usr/share/doc/paperloom
version=$(dpkg-deb -f "$package" Version)
[[ $(zcat "$documents/changelog.gz" | dpkg-parsechangelog -l - -S Version) == "$version" ]] ||
  { echo "the changelog's latest entry is not the package's version $version"; exit 1; }
grep -q "Copyright (c) 2026-2027 The Paperloom developers" "$documents/copyright" ||
  { echo "the copyright file lacks Paperloom's licence"; exit 1; }
zcat "$work/root/usr/share/man/man1/Paperloom.1.gz" | grep -q '^\.SH "EXIT STATUS"' ||
  { echo "the package lacks the manual page Paperloom(1) with its exit status"; exit 1; }
cp -r "$work/root/usr/share/paperloom/example" "$work/run"
(cd "$work/run" && printf 'Offer.docx\nSignature.png\n' |
   env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/Paperloom" >"$work/out.log" 2>&1) ||
  { cat "$work/out.log"; exit 1; }
python3 "$here/check-example-run.py" "$work/run"
