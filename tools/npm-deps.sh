#!/usr/bin/env bash
# Installs the web tooling pinned by package-lock.json (ESLint, and pdf.js for the
# substitute app's PDF renderer) into node_modules/, only when it is missing or the lock
# file changed since the last install: the test and run commands then work offline once
# set up. A stamp in node_modules/ holds the hash of the lock file it was installed from.
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=node_modules/.brindel-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ -f "$stamp" && "$(cat "$stamp")" == "$want" ]]; then
  exit 0
fi
npm ci --no-audit --no-fund
echo "$want" >"$stamp"
