#!/usr/bin/env bash
# Sets up a fresh Debian/Ubuntu machine, builds the test configuration and runs every
# test: unit, web, end-to-end (each starts and stops its own display, bus and servers),
# then a short bounded run of each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/bootstrap.sh test
tools/npm-deps.sh
jobs=$(nproc)
cmake --preset test
cmake --build --preset test -j "$jobs"
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
status=0
ctest --preset test -j 2 || status=1
ctest --preset fuzz || status=1
exit $status
