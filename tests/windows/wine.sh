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
exec /usr/lib/wine/wine64 "$@"
