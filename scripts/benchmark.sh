#!/usr/bin/env bash
# Builds the program in Release and runs the benchmark: generates the
# workloads (nothing is committed), runs the copy floor, the naive floor and
# the real program on each, reads the 100,000-row workbook and a sparse one,
# times the sheet reader against bare expat, and prints one table.
#   scripts/benchmark.sh                      every workload
#   scripts/benchmark.sh --only medium,large  some of them (names as in the table, or "workbook")
# Needs a few GiB of free disk in build/benchmark while it runs.
# PAPERLOOM_JOBS sets the number of parallel build jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
build=build/benchmark
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DPAPERLOOM_BUILD_TESTS=OFF -DPAPERLOOM_BENCHMARK=ON >/dev/null
cmake --build "$build" -j "${PAPERLOOM_JOBS:-$(nproc)}" --target Paperloom paperloom_benchmark paperloom_read_workbook \
  paperloom_parse_sheet >/dev/null

unset DISPLAY WAYLAND_DISPLAY
exec "$build/bench/paperloom_benchmark" --program "$build/app/Paperloom" \
  --reader "$build/bench/paperloom_read_workbook" --parser "$build/bench/paperloom_parse_sheet" \
  --work "$build/work" "$@"
