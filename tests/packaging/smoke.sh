#!/usr/bin/env bash
# Unpacks the Debian package into a temporary root and runs the smoke check on the binary
# found there, so a file missing from the package fails it. As root it runs in a private
# network namespace, where no demo or other test can hold its port.
#   smoke.sh DEB_DIR PACKAGE VERSION PORT
set -euo pipefail
out=$1 name=$2 version=$3 port=$4
here=$(cd "$(dirname "$0")" && pwd)

if [[ $(id -u) -eq 0 && -z ${BRINDEL_SMOKE_NETNS:-} ]]; then
  exec unshare --net env BRINDEL_SMOKE_NETNS=1 bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

shopt -s nullglob
debs=("$out/${name}_${version}_"*.deb)
[[ ${#debs[@]} -eq 1 ]] || { echo "FAIL: no ${name}_${version} package in $out"; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "${debs[0]}" "$root"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$root"/usr/share/applications/*.desktop)
GDK_DEBUG=no-portals xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- \
  /usr/bin/python3 "$here/smoke.py" --binary "$root/usr/bin/$name" --port "$port" --version "$version" \
  --wm-class "$wm_class"
