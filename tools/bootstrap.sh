#!/usr/bin/env bash
# Installs the Debian packages a task needs:
#   tools/bootstrap.sh run          building and running the shell and the demo (tools/run.sh)
#   tools/bootstrap.sh test         that, plus the tests, fuzzers, benchmarks and package checks
#                                   (tools/test.sh; the default)
#   tools/bootstrap.sh bench        that, plus the browser bench/side_by_side.py compares with
#   tools/bootstrap.sh screenshot   that of run, plus a virtual display and a screen grabber
#                                   (tools/screenshot.sh)
# Idempotent: does nothing when everything is present. As root it runs apt-get;
# otherwise it prints the exact command to run and stops.
set -euo pipefail

# One package per line, so lists from parallel changes merge cleanly.
run_packages=(
  build-essential
  cmake
  pkg-config
  libwebkit2gtk-4.1-dev
  bubblewrap
  xdg-dbus-proxy
  libgtk-3-dev
  libicu-dev
  nlohmann-json3-dev
  # the spelling dictionaries there are, as the engine's checker finds them
  libenchant-2-dev
  ca-certificates
  hunspell-en-us
  # the catalogs of the shell's translations, and the rules that find the metadata's texts
  gettext
  appstream
  nodejs
  npm
)
test_packages=(
  clang
  libclang-rt-dev
  googletest
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  xvfb
  xauth
  dbus
  dbus-x11
  xdotool
  x11-utils
  python3
  python3-gi
  gir1.2-glib-2.0
  gir1.2-gtk-3.0
  # the shell's own widgets read through the accessibility tree
  at-spi2-core
  gir1.2-atspi-2.0
  openssl
  iproute2
  appstream
  desktop-file-utils
  dpkg-dev
  lintian
  weston
  # a compositor that makes activation tokens, and a real key press for it (e2e group "wayland")
  sway
  wtype
  # the accessibility tree a screen reader reads (the e2e group "accessibility")
  at-spi2-core
  python3-pyatspi
  # locales compiled for a test alone (the German catalogs)
  locales
  # a desktop as users have one: a window manager, keyboard layouts, keys by their place
  openbox
  x11-xkb-utils
  python3-xlib
  # spelling in a second language (e2e group "zoom_spelling"); the languages' names come
  # from the locale sources of the locales package above
  hunspell-de-de
  # hardening-check on the packaged binary
  devscripts
  # the Debian 13 root the package is installed into and run in (package_debian13)
  debootstrap
  # the macOS backend's compile check and its notification logic under the GNU runtime
  libgnustep-base-dev
  libgnustep-gui-dev
  libblocksruntime-dev
  libobjc-12-dev
  # bench/side_by_side.py --profile
  linux-perf
)
bench_packages=(
  chromium
)
screenshot_packages=(
  xvfb
  xauth
  dbus
  x11-utils
  xdotool
  imagemagick
  # tools/screenshot-cannot-reach.sh reads the bar as a screen reader does
  python3-gi
  at-spi2-core
  gir1.2-atspi-2.0
)

case ${1:-test} in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  bench) packages=("${run_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
  screenshot) packages=("${run_packages[@]}" "${screenshot_packages[@]}") ;;
  *) echo "usage: $0 [run|test|bench|screenshot]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
# Node may come from another source than Debian's package; a working node and npm will do.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]+"${missing[@]}"}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]} == 0)); then
  exit 0
fi

cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run: sudo sh -c '$cmd'" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
