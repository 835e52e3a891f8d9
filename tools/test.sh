#!/usr/bin/env bash
# Sets up a fresh Debian/Ubuntu machine, builds the test configuration and runs every
# test (unit, web, end-to-end, short fuzz runs). Each test starts and stops its own
# display, bus and servers.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/bootstrap.sh
cmake --preset test
cmake --build --preset test -j "$(nproc)"
ctest --preset test -j 2
