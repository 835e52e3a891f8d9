#!/usr/bin/env bash
# Builds the shell and runs it.
#   tools/run.sh                 the demo: the substitute hosted app on loopback, and the
#                                shell built against it (messages arrive from its
#                                "Simulate a message" button)
#   tools/run.sh https://ORIGIN  the shell built for a real deployment's app origin
set -euo pipefail
cd "$(dirname "$0")/.."
tools/bootstrap.sh
jobs=$(nproc)
if [[ $# -ge 1 ]]; then
  cmake --preset release "-DBRINDEL_APP_ORIGIN=$1"
  cmake --build --preset release -j "$jobs"
  exec build/release/brindel-desktop
fi
[[ -d node_modules/pdfjs-dist ]] || npm ci --no-audit --no-fund
cmake --preset demo
cmake --build --preset demo -j "$jobs"
node demo/hosted-app/server.js --port 38917 &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
sleep 0.5
build/demo/brindel-desktop
