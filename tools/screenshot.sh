#!/usr/bin/env bash
# Makes docs/screenshot.png: the demo build showing the substitute hosted app, on a virtual
# display of its own, after a few messages have arrived.
#   tools/screenshot.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshot.png}")
tools/bootstrap.sh screenshot
port=38917
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
if listening; then
  echo "port $port on 127.0.0.1 is in use (is a demo running?): stop it and run again" >&2
  exit 1
fi
tools/npm-deps.sh
cmake --preset demo >/dev/null
cmake --build --preset demo -j 2 >/dev/null

work=$(mktemp -d)
node demo/hosted-app/server.js --port "$port" >/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do listening && break; sleep 0.1; done
listening || { echo "the demo server did not start" >&2; exit 1; }

export WORK=$work PORT=$port
GDK_DEBUG=no-portals xvfb-run -a -s "-screen 0 1280x860x24" dbus-run-session -- bash -c '
  set -euo pipefail
  HOME=$WORK XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache XDG_CONFIG_HOME=$WORK/config \
    build/demo/brindel-desktop >"$WORK/shell.log" 2>&1 &
  shell=$!
  trap "kill $shell 2>/dev/null" EXIT
  for _ in $(seq 1 200); do xwininfo -name Brindel >/dev/null 2>&1 && break; sleep 0.1; done
  post() {
    node -e "fetch(\"http://127.0.0.1:$PORT/control/message\", {method: \"POST\", body: process.argv[1]})" "$1"
  }
  # Waits until two grabs in a row are alike and leaves the last in $1. The screen is the
  # window'"'"'s size and there is no window manager, so the screen is the window.
  settle() {
    local prev="" i
    for i in $(seq 1 100); do
      import -window root "$WORK/grab$i.png"
      # An unpainted view is one flat colour, and alike too.
      if [[ -n $prev ]] && [[ $(compare -metric AE "$prev" "$WORK/grab$i.png" null: 2>&1 || true) == 0 ]] &&
         [[ $(convert "$WORK/grab$i.png" -format "%[fx:standard_deviation>0.05]" info:) == 1 ]]; then
        mv "$WORK/grab$i.png" "$1"
        return 0
      fi
      prev=$WORK/grab$i.png
      sleep 0.3
    done
    echo "the window did not settle" >&2
    return 1
  }
  # Messages arrive over the page'"'"'s event stream, open once the page has settled.
  settle "$WORK/loaded.png"
  post "{\"author\":\"Ana\",\"text\":\"Release notes are up, have a look before the call.\"}"
  post "{\"author\":\"Ben\",\"text\":\"Thanks! @here standup moves to 10:30 today.\"}"
  post "{\"author\":\"Ana\",\"text\":\"Works for me.\"}"
  settle "$WORK/arrived.png"
  # Show the newest messages wherever the log was scrolled: wheel down over the log.
  xdotool mousemove 700 400 click --repeat 30 --delay 20 5
  settle "$WORK/final.png"
  if [[ $(compare -metric AE "$WORK/loaded.png" "$WORK/final.png" null: 2>&1 || true) == 0 ]]; then
    echo "the messages did not reach the page" >&2
    exit 1
  fi
'
mkdir -p "$(dirname "$out")"
convert "$work/final.png" -strip "$out"
echo "wrote $out"
