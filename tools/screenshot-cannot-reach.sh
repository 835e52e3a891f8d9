#!/usr/bin/env bash
# Makes docs/cannot-reach.png: the demo build with no server to reach, showing the bar
# above the page that says so, on a virtual display of its own.
#   tools/screenshot-cannot-reach.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/cannot-reach.png}")
tools/bootstrap.sh screenshot
port=38917
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "port $port on 127.0.0.1 is in use (is a demo running?): stop it and run again" >&2
  exit 1
fi
cmake --preset demo >/dev/null
cmake --build --preset demo -j 2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WORK=$work
GDK_DEBUG=no-portals xvfb-run -a -s "-screen 0 1280x860x24" dbus-run-session -- bash -c '
  set -euo pipefail
  HOME=$WORK XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache XDG_CONFIG_HOME=$WORK/config \
    build/demo/brindel-desktop >"$WORK/shell.log" 2>&1 &
  shell=$!
  trap "kill $shell 2>/dev/null" EXIT
  # The bar, read as a screen reader reads it, once it counts down from a few seconds; there
  # is no window manager, so the screen is the window.
  PYTHONPATH=tests/e2e /usr/bin/python3 - "$shell" <<"PY"
import re, sys, time
from native_ui import info_bar
end = time.monotonic() + 60
while time.monotonic() < end:
    bar = info_bar(int(sys.argv[1]))
    if bar and re.search(r"Trying again in [3-9] s", bar.text):
        sys.exit(0)
    time.sleep(0.2)
sys.exit("the bar did not come up")
PY
  import -window root "$WORK/bar.png"
'
mkdir -p "$(dirname "$out")"
# The top of the window: the bar and the engine's error text under it.
convert "$work/bar.png" -crop 1280x200+0+0 +repage -strip "$out"
echo "wrote $out"
