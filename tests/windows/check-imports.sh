#!/bin/sh
# Checks that a Windows executable imports only DLLs every Windows machine
# has, so the one file runs on its own: a zlib1.dll, libstdc++-6.dll or
# libgcc_s_seh-1.dll in its import list means it was not linked statically.
#   tests/windows/check-imports.sh PROGRAM.exe
set -eu
program=${1:?usage: check-imports.sh PROGRAM.exe}
imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "no import list found in $program"; exit 1; }
status=0
for dll in $imports; do
  case $(echo "$dll" | tr '[:upper:]' '[:lower:]') in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|comdlg32.dll|shell32.dll|ole32.dll|msvcrt.dll|bcrypt.dll|ws2_32.dll)
      echo "system DLL: $dll" ;;
    *) echo "not a Windows system DLL: $dll"; status=1 ;;
  esac
done
exit $status
