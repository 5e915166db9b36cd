#!/usr/bin/env bash
# Builds Paperloom and runs it on a fresh copy of the bundled example in
# example-run/, answering its two dialogs (the template, then the picture)
# on standard input through the console form of the file dialog.
# PAPERLOOM_JOBS sets the number of parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh

cmake -S . -B build/example -DCMAKE_BUILD_TYPE=Release -DPAPERLOOM_BUILD_TESTS=OFF >/dev/null
cmake --build build/example -j "${PAPERLOOM_JOBS:-$(nproc)}" --target Paperloom
program="$PWD/build/example/app/Paperloom"

rm -rf example-run
python3 scripts/make-example.py example-run
cd example-run
# Without a display the program uses the console dialog, one answer a line.
printf 'Offer.docx\nSignature.png\n' | env -u DISPLAY -u WAYLAND_DISPLAY "$program"

echo
echo "The documents are in $PWD/Result:"
for folder in Result/*/; do
  echo "  $folder"
  for document in "$folder"*; do echo "    $(basename "$document")"; done
done
