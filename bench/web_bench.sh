#!/usr/bin/env bash
# Runs the in-page benchmarks in WebKitGTK and prints their figures.
#   bench/web_bench.sh [BUILD_DIR]   (a build of the test preset; default build/test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/test}
setting() { sed -n "s#^$1:[A-Z]*=##p" "$build/CMakeCache.txt"; }
# An empty backend setting means the app origin.
backend=$(setting BRINDEL_BACKEND_ORIGIN)
backend=${backend:-$(setting BRINDEL_APP_ORIGIN)}
GDK_DEBUG=no-portals xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- \
  "$root/tests/web/run.sh" "$build/tests/web-harness" "$build/generated/brindel/scripts" \
  "$(setting BRINDEL_APP_ORIGIN)" "$backend" "$(setting CMAKE_PROJECT_VERSION)" \
  "$root/bench/sync_loop.bench.js" 2>/dev/null | grep -E '^(figure|FAIL|==)'
