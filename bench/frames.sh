#!/usr/bin/env bash
# The client list's frames at stress scale in the real window (bench/client-list-frames.js).
# Run by hand:  bench/frames.sh [CLIENTS]
# Needs what the end-to-end tests need (scripts/setup.sh installs it).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${QADERLY_BUILD_DIR:-$root/build}"
[[ -x "$build/bin/qaderly" ]] || { echo "build first: scripts/build.sh"; exit 1; }
[[ -d "$root/tests/e2e/node_modules/selenium-webdriver" ]] || (cd "$root/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)

QX_PURPOSE=bench
# shellcheck source=../tests/e2e/display.sh
source "$root/tests/e2e/display.sh"
export QX_BUILD_DIR="$build" QX_WORK_DIR="$work" LIBGL_ALWAYS_SOFTWARE=1
dbus-run-session -- node "$here/client-list-frames.js" "${1:-20000}" 2>"$work/stderr.log" || { tail -n 30 "$work/stderr.log"; exit 1; }
