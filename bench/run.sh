#!/usr/bin/env bash
# Start-up and memory of build/bin/qaderly beside a bare WebKitGTK window showing
# the same page (build/bin/qx-bench-bare). Run by hand:  bench/run.sh [RUNS]
# Needs what the end-to-end tests need (scripts/setup.sh installs it).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${QADERLY_BUILD_DIR:-$root/build}"
[[ -x "$build/bin/qaderly" && -x "$build/bin/qx-bench-bare" ]] || { echo "build first: scripts/build.sh"; exit 1; }
[[ -d "$root/tests/e2e/node_modules/selenium-webdriver" ]] || (cd "$root/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)

QX_PURPOSE=bench
# shellcheck source=../tests/e2e/display.sh
source "$root/tests/e2e/display.sh"
export QX_BUILD_DIR="$build" QX_WORK_DIR="$work" QX_DIST="$root/ui/dist"
dbus-run-session -- node "$here/startup.js" "${1:-7}" 2>"$work/stderr.log" || { tail -n 30 "$work/stderr.log"; exit 1; }
