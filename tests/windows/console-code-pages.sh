#!/bin/sh
# Runs the end-to-end test of the console's code pages in a console: under
# Wine a terminal gives the test program one, which the program it starts
# shares, so the test can see the code pages the program leaves behind.
#   tests/windows/console-code-pages.sh PAPERLOOM_APP_TESTS_EXE
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tests=$(realpath "${1:?usage: console-code-pages.sh PAPERLOOM_APP_TESTS_EXE}")
export PAPERLOOM_IN_A_CONSOLE=1
cd "$(dirname "$tests")"
exec script -qec "'$here/wine.sh' '$tests' --gtest_filter=EndToEnd.LeavesTheConsolesCodePagesAsItFoundThem" /dev/null </dev/null
