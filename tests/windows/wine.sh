#!/bin/sh
# Runs a Windows program under Debian's wine64, in the project's own Wine
# prefix (build/windows/wine unless WINEPREFIX is set) and without Wine's
# debugging chatter, so the program's output is all there is.
#   tests/windows/wine.sh PROGRAM.exe [ARGUMENT...]
#   tests/windows/wine.sh --wait-for-server   waits until the prefix's wineserver has ended
set -eu
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:=$(cd "$here/../.." && pwd)/build/windows/wine}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
if [ "${1:-}" = --wait-for-server ]; then
  exec /usr/lib/wine/wineserver64 -w
fi
# A test program's listing of its tests (what CTest reads to know them) is
# made again, up to three times, when it fails: now and then, with many Wine
# processes starting and ending, wine64 dies in the Linux loader on its way
# out after writing the listing ("Inconsistency detected by ld.so:
# dl-fini.c: ... _dl_fini: Assertion ...", exit status 127), or ends with
# status 1 before the program wrote anything. A listing reads no input and
# changes nothing, so it can be made twice; a program that cannot list its
# tests fails three times and is reported as it failed. Everything else runs
# once, as it is.
for argument in "$@"; do
  [ "$argument" = --gtest_list_tests ] || continue
  held=$(mktemp -d)
  trap 'rm -rf "$held"' EXIT
  for attempt in 1 2 3; do
    status=0
    /usr/lib/wine/wine64 "$@" </dev/null >"$held/out" 2>"$held/err" || status=$?
    [ "$status" -ne 0 ] && [ "$attempt" -lt 3 ] || break
  done
  cat "$held/out"
  cat "$held/err" >&2
  exit "$status"
done
exec /usr/lib/wine/wine64 "$@"
