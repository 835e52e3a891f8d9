#!/usr/bin/env bash
# Installs the package on Debian 13 (trixie), as a user who upgraded the distribution
# would, and runs it there: a minimal trixie root made with debootstrap, the package
# installed into it with apt-get (its dependencies from trixie's archive, recommended
# packages left out, so its Depends alone must suffice), the metadata validated by
# trixie's AppStream, and the installed program started under Xvfb against a loopback page
# until its window shows and its page runs in trixie's WebKitWebProcess.
# The root is kept in ROOT between runs; a root that was never completed is made again.
# Without a network the root cannot be made, and the test fails saying so.
#   debian13.sh DEB_DIR PACKAGE VERSION APP_ID PORT ROOT
set -uo pipefail
out=$1 name=$2 version=$3 app_id=$4 port=$5 root=$6
here=$(cd "$(dirname "$0")" && pwd)
mirror=${BRINDEL_DEBIAN13_MIRROR:-http://deb.debian.org/debian}
suite=trixie
started=$SECONDS

fail() { echo "FAIL: $*"; exit 1; }
step() { echo "[$((SECONDS - started)) s] $*"; }

[[ $(id -u) -eq 0 ]] || fail "making and entering a Debian root needs root (debootstrap, bwrap)"
for tool in debootstrap bwrap unshare xvfb-run dbus-run-session; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/bootstrap.sh test installs it)"
done
shopt -s nullglob
debs=("$out/${name}_${version}_"*.deb)
[[ ${#debs[@]} -eq 1 ]] || fail "no ${name}_${version} package in $out"
deb=${debs[0]}

# Runs a command inside the root, with the host's network and name servers.
in_root() {
  bwrap --bind "$root" / --proc /proc --dev /dev --ro-bind /sys /sys --tmpfs /tmp \
    --ro-bind /etc/resolv.conf /etc/resolv.conf --bind "$work" /tmp/brindel \
    --setenv DEBIAN_FRONTEND noninteractive --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin --die-with-parent "$@"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

marker="$root/.brindel-debian13-root"
if [[ ! -f $marker ]]; then
  step "making a minimal Debian 13 root with debootstrap from $mirror (kept in $root)"
  rm -rf "$root" "$root.partial"
  mkdir -p "$(dirname "$root")"
  if ! debootstrap --variant=minbase "$suite" "$root.partial" "$mirror" >"$work/debootstrap.log" 2>&1; then
    tail -n 15 "$work/debootstrap.log"
    rm -rf "$root.partial"
    fail "cannot make the Debian 13 root: debootstrap could not get $suite from $mirror (no network?)"
  fi
  mv "$root.partial" "$root"
  date -u +%s >"$marker"
fi
step "root: Debian $(cat "$root/etc/debian_version")"

lists=("$root"/var/lib/apt/lists/*_Packages)
if [[ ${#lists[@]} -eq 0 || -n $(find "${lists[@]}" -maxdepth 0 -mmin +1440) ]]; then
  step "apt-get update (the package lists are a day old or missing)"
  # Without a network the lists at hand do, as long as what the package needs is in the root.
  in_root apt-get update -qq >"$work/update.log" 2>&1 ||
    { tail -n 5 "$work/update.log"; echo "apt-get update failed (no network?): going on with the lists at hand"; }
fi
# A run stopped halfway leaves dpkg's work half done; the package of an earlier run goes,
# so that this one is installed from scratch.
in_root dpkg --configure -a >/dev/null 2>&1
if in_root dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'ok installed'; then
  in_root apt-get purge -y -qq "$name" >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "the earlier package does not purge"; }
fi

cp "$deb" "$work/"
step "apt-get install ./$(basename "$deb") (dependencies from $suite)"
install() {
  in_root apt-get install -y --no-install-recommends "/tmp/brindel/$(basename "$deb")" >"$work/install.log" 2>&1
}
if ! install; then
  # Lists older than the archive name files it no longer has: once more with fresh lists.
  in_root apt-get update -qq >/dev/null 2>&1
  install || { tail -n 30 "$work/install.log"; fail "the package does not install on Debian 13 (above)"; }
fi
echo "     $(grep -c '^Setting up ' "$work/install.log") packages set up"
step "installed: $(in_root dpkg-query -W -f='${Package} ${Version}, depends on ${Depends}' "$name")"
# What the checks below run with, from trixie as well: its AppStream validator, and a
# display, a session bus and Python for the smoke check.
tools=(appstream xvfb xauth dbus-daemon at-spi2-core python3-gi gir1.2-glib-2.0 xdotool x11-utils)
in_root apt-get install -y --no-install-recommends "${tools[@]}" >"$work/tools.log" 2>&1 ||
  { tail -n 30 "$work/tools.log"; fail "the test's tools do not install in the root (no network?)"; }

# Software centres on Debian 13 read the metadata with AppStream 1.0.
metainfo="/usr/share/metainfo/$app_id.metainfo.xml"
overrides=()
grep -q '<url type="homepage">http://' "$root$metainfo" && overrides=(--override=url-not-secure=pedantic)
step "$(in_root appstreamcli --version) validates $metainfo"
in_root appstreamcli validate --no-net --strict --explain "${overrides[@]}" "$metainfo" ||
  fail "the installed AppStream metadata does not validate on Debian 13 (above)"

web_process=$(in_root dpkg -L libwebkit2gtk-4.1-0 | grep '/WebKitWebProcess$' | head -n 1)
[[ -n $web_process ]] || fail "trixie's libwebkit2gtk-4.1-0 has no WebKitWebProcess"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$app_id.desktop")

# The session runs on Debian 13 too: trixie's Xvfb, session bus and Python run the smoke
# check, in a network namespace of its own, where no other test holds the page's port.
step "starting /usr/bin/$name in the root under Xvfb"
unshare --net bash -c 'ip link set lo up && exec "$@"' run \
  bwrap --bind "$root" / --proc /proc --dev /dev --ro-bind /sys /sys --tmpfs /tmp \
    --ro-bind "$here/.." /tmp/brindel-tests --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin --setenv HOME /root \
    --setenv GDK_DEBUG no-portals --setenv PYTHONDONTWRITEBYTECODE 1 --unsetenv XDG_RUNTIME_DIR \
    --unsetenv DBUS_SESSION_BUS_ADDRESS --unsetenv DISPLAY --unsetenv WAYLAND_DISPLAY --die-with-parent \
  xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- \
  python3 /tmp/brindel-tests/packaging/smoke.py --binary "/usr/bin/$name" --port "$port" --version "$version" \
  --wm-class "$wm_class" --web-process "$web_process"
status=$?
step "done"
exit $status
