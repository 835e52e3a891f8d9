#!/usr/bin/env bash
# Builds the Debian package of a build folder and checks what it holds: its name, version,
# computed dependencies and recommended spelling dictionary, every installed file, a
# stripped and hardened binary whose debug symbols are in the -dbgsym package under its
# build id, and a desktop entry whose program and icon are in the package.
#   deb_test.sh CPACK BUILD_DIR OUT_DIR PACKAGE VERSION APP_ID
set -uo pipefail
cpack=$1 build=$2 out=$3 name=$4 version=$5 app_id=$6
status=0
fail() { echo "FAIL: $*"; status=1; }

rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
shopt -s nullglob
debs=("$out/${name}_${version}_"*.deb)
ddebs=("$out/${name}-dbgsym_${version}_"*.ddeb)
if [[ ${#debs[@]} -ne 1 || ${#ddebs[@]} -ne 1 ]]; then
  ls -l "$out"
  echo "FAIL: expected one ${name}_${version}_ARCH.deb and one ${name}-dbgsym_${version}_ARCH.ddeb"
  exit 1
fi
deb=${debs[0]} ddeb=${ddebs[0]}
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes), $(basename "$ddeb") ($(stat -c %s "$ddeb") bytes)"

[[ $(dpkg-deb -f "$deb" Package) == "$name" ]] || fail "Package is '$(dpkg-deb -f "$deb" Package)'"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "Version is '$(dpkg-deb -f "$deb" Version)'"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Computed from the binary, so each comes with the minimum version the binary needs.
for lib in 'libwebkit2gtk-4\.1-0' 'libgtk-3-0' 'libglib2\.0-0' 'libstdc\+\+6' 'libc6'; do
  [[ $depends =~ (^|, )$lib\ \(\>=\ [^\)]+\) ]] || fail "Depends lacks '$lib (>= ...)'"
done
# ICU's package is named by its soname, which differs from one Debian release to the next:
# a package that needs it installs on one release only.
[[ $depends =~ libicu ]] && fail "Depends names ICU, which ties the package to one Debian release"

# Spell checking needs a dictionary; any will do, US English first.
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $recommends == "hunspell-en-us | hunspell-dictionary" ]] || fail "Recommends is '$recommends'"

listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
outside=$(grep -v '^\./usr/' <<<"$listing" | grep -v '^\./$')
[[ -z $outside ]] || fail "files outside /usr: $outside"
for path in \
  "usr/bin/$name" \
  "usr/libexec/$name/$name" \
  "usr/share/applications/$app_id.desktop" \
  "usr/share/metainfo/$app_id.metainfo.xml" \
  "usr/share/icons/hicolor/32x32/apps/$app_id.png" \
  "usr/share/icons/hicolor/128x128/apps/$app_id.png" \
  "usr/share/icons/hicolor/256x256/apps/$app_id.png" \
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
  "usr/share/doc/$name/copyright" \
  "usr/share/doc/$name/changelog.gz" \
  "usr/share/man/man1/$name.1.gz"; do
  grep -qxF "./$path" <<<"$listing" || fail "the package lacks /$path"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/main"
dpkg-deb -x "$ddeb" "$root/dbg"
# PIE, stack protector, fortified libc calls, RELRO, immediate binding, and control-flow
# protection where the system's own start-up files carry its marks: the linker marks a
# program only when every object in it is marked, and Debian 12's C library start-up files
# are not, so no program linked there can be.
hardening=(hardening-check)
startup=$(c++ -print-file-name=Scrt1.o 2>/dev/null)
if ! readelf -n "$startup" 2>/dev/null | grep -q 'IBT'; then
  echo "control-flow protection not checked: $startup lacks its marks"
  hardening+=(--nocfprotection)
fi
command -v hardening-check >/dev/null || fail "hardening-check is not installed (package devscripts)"
# The program users start, and the shell it runs.
for binary in "$root/main/usr/bin/$name" "$root/main/usr/libexec/$name/$name"; do
  sections=$(readelf -S -W "$binary" 2>/dev/null)
  grep -q '\.debug_info' <<<"$sections" && fail "the packaged $binary carries debug information"
  grep -q '\.symtab' <<<"$sections" && fail "the packaged $binary is not stripped (it has a symbol table)"
  if command -v hardening-check >/dev/null && ! "${hardening[@]}" "$binary"; then
    fail "the packaged $binary lacks hardening (above)"
  fi
  id=$(readelf -n "$binary" | sed -n 's/.*Build ID: *\([0-9a-f]*\).*/\1/p')
  if [[ -z $id ]]; then
    fail "the packaged $binary has no build id"
  else
    debug="$root/dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
    if [[ ! -f $debug ]]; then
      fail "the dbgsym package lacks /usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
    elif ! readelf -S -W "$debug" 2>/dev/null | grep -q '\.debug_info'; then
      fail "the debug file of build id $id has no debug information"
    fi
  fi
done

# Each icon has the size its folder names.
for size in 32 128 256; do
  icon="$root/main/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [[ -f $icon ]] || continue
  got=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $2*65536+$3*256+$4 "x" $6*65536+$7*256+$8}')
  [[ $got == "${size}x${size}" ]] || fail "$size icon is $got"
done

entry="$root/main/usr/share/applications/$app_id.desktop"
if [[ -f $entry ]]; then
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  icon_name=$(sed -n 's/^Icon=//p' "$entry")
  [[ -x "$root/main/usr/bin/$exec_program" ]] || fail "the desktop entry runs '$exec_program', which is not in /usr/bin"
  compgen -G "$root/main/usr/share/icons/hicolor/*/apps/$icon_name.*" >/dev/null ||
    fail "the desktop entry's icon '$icon_name' is not in the package"
fi

[[ $status -eq 0 ]] && echo "package contents: ok"
exit $status
