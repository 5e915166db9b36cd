#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang, replays the seed corpus through
# each and then runs a fixed number of mutations from a fixed seed, so the
# outcome is the same on every run. A crash, leak or sanitizer report fails.
# Each harness's run count is set so that it takes about a minute on a
# 15-core build machine; PAPERLOOM_FUZZ_SCALE (a percentage) shrinks or grows them all.
# PAPERLOOM_JOBS sets the number of parallel build jobs (default: the number of processors).
#   scripts/fuzz-smoke.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scale=${PAPERLOOM_FUZZ_SCALE:-100}
declare -A runsOf=([document]=22000 [workbook]=18000 [package]=100000 [deflate]=3000)
build=build/fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPAPERLOOM_FUZZ=ON -DPAPERLOOM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${PAPERLOOM_JOBS:-$(nproc)}" --target \
  paperloom_fuzz_seeds paperloom_fuzz_document paperloom_fuzz_workbook paperloom_fuzz_package paperloom_fuzz_deflate

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/fuzz/paperloom_fuzz_seeds" "$work/seeds"

# The harnesses write their files under TMPDIR; memory is faster where there is some.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

for harness in document workbook package deflate; do
  runs=$(( runsOf[$harness] * scale / 100 ))
  echo "== fuzz $harness: seed corpus, then $runs runs from seed 1"
  cp -r "$work/seeds/$harness" "$work/corpus-$harness"
  "$build/fuzz/paperloom_fuzz_$harness" -runs=0 "$work/seeds/$harness" 2>"$work/$harness.log" ||
    { tail -n 60 "$work/$harness.log"; exit 1; }
  "$build/fuzz/paperloom_fuzz_$harness" -seed=1 -runs="$runs" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" "$work/corpus-$harness" 2>"$work/$harness.log" ||
    { tail -n 60 "$work/$harness.log"; echo "crash input kept in ${work}"; trap - EXIT; exit 1; }
  grep -E '^Done|stat::' "$work/$harness.log" | tail -n 1
done
