#!/usr/bin/env bash
# Builds and runs every test on a fresh machine: installs what is missing,
# builds with warnings as errors and runs the tests, then builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them again.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh --tests
jobs=$(nproc)

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAPERLOOM_WERROR=ON \
    -DPAPERLOOM_BUILD_TESTS=ON -DPAPERLOOM_BENCHMARK=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== Release build, warnings as errors"
configure_and_build build/release -DPAPERLOOM_SLOW_TESTS=ON
ctest --test-dir build/release -j "$jobs" --output-on-failure --timeout 600

echo "== Fuzzing smoke run: seed corpus, then fixed runs from a fixed seed"
scripts/fuzz-smoke.sh

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
configure_and_build build/sanitize -DPAPERLOOM_SANITIZE=ON -DPAPERLOOM_SLOW_TESTS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize -j "$jobs" --output-on-failure --timeout 900
