#!/usr/bin/env bash
# Validates AppStream metadata strictly: any finding above a pedantic hint fails.
# AppStream 1.0 (Debian 13) wants the developer in a <developer id="..."><name> block and
# deprecates <developer_name>; validators before 1.0 (Debian 12 has 0.16) do not know that
# block and report it as an unknown tag. With such a validator that one finding is let
# through, and nothing else; package_debian13 validates the installed file with 1.0.
#   metainfo_validate.sh FILE [VALIDATOR OPTION...]
set -uo pipefail
file=$1
shift
output=$(appstreamcli validate --no-net --strict --explain "$@" "$file" 2>&1)
status=$?
printf '%s\n' "$output"
[[ $status -eq 0 ]] && exit 0
version=$(appstreamcli --version | sed -n 's/.*version: *\([0-9][0-9]*\)\..*/\1/ip')
findings=$(grep -E '^[EWI]: ' <<<"$output")
if [[ -n $version && $version -lt 1 && $findings =~ ^I:\ [^$'\n']*:\ unknown-tag\ developer$ ]]; then
  echo "ok: AppStream $(appstreamcli --version | sed 's/.*: *//') predates the <developer> block; nothing else found"
  exit 0
fi
echo "FAIL: the metainfo does not validate (above)"
exit 1
