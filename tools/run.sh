#!/usr/bin/env bash
# Builds the shell and runs it. The app origin is a build setting: pass it as the first
# argument (default: the build's configured origin).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/bootstrap.sh
args=()
if [[ $# -ge 1 ]]; then args+=("-DBRINDEL_APP_ORIGIN=$1"); fi
cmake --preset release "${args[@]+"${args[@]}"}"
cmake --build --preset release -j "$(nproc)"
exec build/release/brindel-desktop
