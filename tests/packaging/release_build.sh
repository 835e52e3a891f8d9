#!/usr/bin/env bash
# Configures and builds the release build a package is made from: optimised and hardened
# as shipped (no tests), with the settings of the build that runs the package tests. The
# folder is kept, so a second run builds only what changed.
#   release_build.sh CMAKE SOURCE_DIR BUILD_DIR [-DSETTING=VALUE...]
set -uo pipefail
cmake=$1 src=$2 build=$3
shift 3
mkdir -p "$build"
if ! "$cmake" -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDEL_BUILD_TESTS=OFF "$@" \
    >"$build/configure.log" 2>&1; then
  cat "$build/configure.log"
  echo "FAIL: the release build does not configure"
  exit 1
fi
if ! "$cmake" --build "$build" -j 2 >"$build/build.log" 2>&1; then
  tail -n 60 "$build/build.log"
  echo "FAIL: the release build does not build"
  exit 1
fi
echo "release build: ok ($(grep -c 'Building' "$build/build.log") files compiled)"
