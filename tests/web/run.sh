#!/usr/bin/env bash
# Starts the substitute hosted app, runs each test file in the WebKit harness, and prints
# the totals. Run under a display and a bus of its own (xvfb-run -a dbus-run-session).
#   run.sh HARNESS SCRIPTS_DIR APP_ORIGIN BACKEND_ORIGIN VERSION TEST_FILE...
# APP_ORIGIN, BACKEND_ORIGIN and VERSION are the build settings the scripts were made
# with; the app origin must be http://127.0.0.1:PORT, where the substitute app listens.
# WEB_TEST_ORDER=reverse runs the tests of each file last to first.
set -u
harness=$1 scripts=$2 app_origin=$3 backend_origin=$4 version=$5
shift 5
if [[ ! "$app_origin" =~ ^http://127\.0\.0\.1:([0-9]+)$ ]]; then
  echo "the web tests need an app origin on loopback, not $app_origin" >&2
  exit 2
fi
port=${BASH_REMATCH[1]}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# Someone else's server on the port would answer in place of ours.
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "web: port $port on 127.0.0.1 is in use (a demo or another test run?): free it and run again"
  exit 1
fi
node "$root/demo/hosted-app/server.js" --port "$port" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

total_pass=0 total_fail=0
for file in "$@"; do
  path=$(sed -n '1s#^// url: ##p' "$file")
  path=${path//@PORT@/$port}
  case "$path" in
    http*) url=$path ;;
    *) url="http://127.0.0.1:$port${path:-/app}" ;;
  esac
  echo "== $(basename "$file") ($url)"
  errors=$(mktemp)
  out=$("$harness" --scripts "$scripts" --url "$url" --lib "$here/lib.js" --test "$file" --timeout 90 \
    --version "$version" --app-origin "$app_origin" --backend-origin "$backend_origin" \
    --order "${WEB_TEST_ORDER:-listed}" 2>"$errors")
  status=$?
  echo "$out" | grep -v '^[0-9]* passed, [0-9]* failed$'
  line=$(echo "$out" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1)
  if [[ -z "$line" ]]; then
    total_fail=$((total_fail + 1))
    echo "no result from $(basename "$file") (harness exit status $status); its last messages:"
    grep -v '^dbus-daemon' "$errors" | tail -n 20
    rm -f "$errors"
    continue
  fi
  rm -f "$errors"
  total_pass=$((total_pass + ${line%% passed*}))
  f=${line#*passed, }
  total_fail=$((total_fail + ${f%% failed}))
done
echo "web: $total_pass passed, $total_fail failed"
[[ $total_fail -eq 0 && $total_pass -gt 0 ]]
