#!/usr/bin/env bash
# Builds and runs every test on a fresh machine: installs what is missing,
# builds with warnings as errors and runs the tests, cross-builds the Windows
# program and runs its tests under Wine, then builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them again. The Windows build takes
# libraries from Debian's source packages; where apt knows none, it is skipped
# unless PAPERLOOM_ADD_SOURCE_ENTRIES=1 lets it add deb-src entries (CI does).
# PAPERLOOM_JOBS sets the number of parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh --tests
jobs=${PAPERLOOM_JOBS:-$(nproc)}

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAPERLOOM_WERROR=ON \
    -DPAPERLOOM_BUILD_TESTS=ON -DPAPERLOOM_BENCHMARK=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== Release build, warnings as errors, each library link-checked alone"
configure_and_build build/release -DPAPERLOOM_SLOW_TESTS=ON -DPAPERLOOM_CHECK_GRAPH=ON
ctest --test-dir build/release -j "$jobs" --output-on-failure --timeout 600

echo "== Windows build (mingw-w64), its tests under Wine"
windowsStatus=0
PAPERLOOM_JOBS=$jobs PAPERLOOM_SOURCE_ENTRIES_ADVICE="PAPERLOOM_ADD_SOURCE_ENTRIES=1 scripts/test.sh" \
  scripts/build-windows.sh || windowsStatus=$?
if [[ $windowsStatus -eq 3 ]]; then
  echo "Windows part skipped: apt knows no source packages here (see above); CI adds them"
elif [[ $windowsStatus -ne 0 ]]; then
  exit "$windowsStatus"
else
  # Wine's prefix is made once here: parallel first starts race to create it.
  tests/windows/wine.sh wineboot -i >/dev/null 2>&1
  ctest --test-dir build/windows/program -j "$jobs" --output-on-failure --timeout 600
fi

echo "== Fuzzing smoke run: seed corpus, then fixed runs from a fixed seed"
scripts/fuzz-smoke.sh

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
configure_and_build build/sanitize -DPAPERLOOM_SANITIZE=ON -DPAPERLOOM_SLOW_TESTS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize -j "$jobs" --output-on-failure --timeout 900
