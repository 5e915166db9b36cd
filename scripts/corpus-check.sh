#!/usr/bin/env bash
# Builds the program in Release and fills every template of a folder of
# real-world documents (.docx, .docm, .dotx, .dotm) with 100 rows of varied
# values, using words of each template as the workbook's headers; prints per
# template the tags found, the documents written, the worst main/z6 and
# pkg/z6 of the outputs, and, given a baseline program, whether every output
# inflates to the same parts as the baseline's. Exits non-zero on a
# difference or a crash; a template the program refuses is only reported.
#   scripts/corpus-check.sh                                   the corpus beside the checkout
#   scripts/corpus-check.sh FOLDER                            another folder of templates
#   scripts/corpus-check.sh [FOLDER] --baseline PATH/Paperloom  also compare with that program
# PAPERLOOM_JOBS sets the number of parallel build jobs (default: the number of processors).
set -euo pipefail

corpus=""
baseline=""
while (($#)); do
  case "$1" in
    --baseline)
      (($# >= 2)) || { echo "--baseline needs a program" >&2; exit 2; }
      baseline="$(realpath "$2")"; shift 2 ;;
    -*) echo "unknown option '$1'" >&2; exit 2 ;;
    *)
      [[ -z "$corpus" ]] || { echo "one corpus folder only" >&2; exit 2; }
      corpus="$(realpath "$1")"; shift ;;
  esac
done

cd "$(dirname "$0")/.."
corpus="${corpus:-../shared/corpus/docx}"

scripts/install-dependencies.sh
build=build/corpus-check
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DPAPERLOOM_BUILD_TESTS=OFF -DPAPERLOOM_BENCHMARK=ON >/dev/null
cmake --build "$build" -j "${PAPERLOOM_JOBS:-$(nproc)}" --target Paperloom paperloom_corpus_fill >/dev/null

unset DISPLAY WAYLAND_DISPLAY
exec "$build/bench/paperloom_corpus_fill" --program "$build/app/Paperloom" --corpus "$corpus" \
  --work "$build/work" ${baseline:+--baseline "$baseline"}
