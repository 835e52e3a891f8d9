#!/usr/bin/env bash
# Builds the shell and runs it.
#   tools/run.sh                 the demo: the substitute hosted app on loopback, and the
#                                shell built against it (messages arrive from its
#                                "Simulate a message" button)
#   tools/run.sh https://ORIGIN [https://BACKEND]
#                                the shell built for a deployment: its app origin, and its
#                                backend's origin when that is not the app origin
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -gt 2 ]]; then
  echo "usage: $0 [https://ORIGIN [https://BACKEND]]" >&2
  exit 2
fi
tools/bootstrap.sh run
jobs=$(nproc)
if [[ $# -ge 1 ]]; then
  # An empty backend setting means the app origin; it also clears one an earlier run gave.
  cmake --preset release "-DBRINDEL_APP_ORIGIN=$1" "-DBRINDEL_BACKEND_ORIGIN=${2:-}"
  cmake --build --preset release -j "$jobs"
  exec build/release/brindel-desktop
fi

# The demo build's app origin; the tests use another port, so both can run at once.
port=38917
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
if listening; then
  echo "port $port on 127.0.0.1 is in use (is a demo already running?): stop it and run again" >&2
  exit 1
fi
tools/npm-deps.sh
cmake --preset demo
cmake --build --preset demo -j "$jobs"
node demo/hosted-app/server.js --port "$port" &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
for _ in $(seq 1 100); do
  listening && break
  kill -0 "$server" 2>/dev/null || exit 1  # the server said why
  sleep 0.1
done
build/demo/brindel-desktop
