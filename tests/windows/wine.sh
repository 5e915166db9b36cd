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
# Now and then, with many Wine processes starting and ending, wine64 fails on
# its own: it ends with status 1 before the program wrote anything, or dies
# in the Linux loader on its way out ("Inconsistency detected by ld.so:
# dl-fini.c: ... _dl_fini: Assertion ...", exit status 127). A test
# program's run is then made again, up to three times:
#   - its listing of its tests (what CTest reads to know them), whenever it
#     fails: a listing reads no input and changes nothing;
#   - one test (--gtest_filter), when it failed without writing a word (a
#     test program always names its filter first, so it never started) or
#     with the loader's message. Each test makes its own scratch folders.
# A program that fails three times is reported as it failed. A run on a
# terminal, and everything else, runs once, as it is.
retried=
for argument in "$@"; do
  case $argument in
    --gtest_list_tests) retried=listing ;;
    --gtest_filter=*) [ -t 1 ] || retried=test ;;
  esac
done
[ -n "$retried" ] || exec /usr/lib/wine/wine64 "$@"
held=$(mktemp -d)
trap 'rm -rf "$held"' EXIT
for attempt in 1 2 3; do
  status=0
  if [ "$retried" = listing ]; then
    /usr/lib/wine/wine64 "$@" </dev/null >"$held/out" 2>"$held/err" || status=$?
  else
    /usr/lib/wine/wine64 "$@" >"$held/out" 2>"$held/err" || status=$?
  fi
  [ "$status" -ne 0 ] && [ "$attempt" -lt 3 ] || break
  [ "$retried" = listing ] && continue
  [ -s "$held/out" ] || [ -s "$held/err" ] || continue
  grep -q 'Inconsistency detected by ld\.so' "$held/err" || break
done
cat "$held/out"
cat "$held/err" >&2
exit "$status"
