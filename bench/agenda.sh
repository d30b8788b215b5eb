#!/usr/bin/env bash
# The agenda's month and week switches and Today after unlock, in the real
# window, on vaults of office size and ten times that. Run by hand:
#   bench/agenda.sh [SWITCHES [1|10]]
# Needs what the end-to-end tests need (scripts/setup.sh installs it).
# QX_BENCH_WINDOW_SCRIPT names another program of bench/ run the same way on
# the same generated vaults (bench/bridge-answers.sh runs bridge-answers.js).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${QADERLY_BUILD_DIR:-$root/build}"
[[ -x "$build/bin/qaderly" && -x "$build/bin/qx-bench-hearings" ]] || { echo "build first: scripts/build.sh"; exit 1; }
[[ -d "$root/tests/e2e/node_modules/selenium-webdriver" ]] || (cd "$root/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)

QX_PURPOSE=bench
# shellcheck source=../tests/e2e/display.sh
source "$root/tests/e2e/display.sh"
export QX_BUILD_DIR="$build" QX_WORK_DIR="$work" LIBGL_ALWAYS_SOFTWARE=1
dbus-run-session -- node "$here/${QX_BENCH_WINDOW_SCRIPT:-agenda.js}" "$@" 2>"$work/stderr.log" || { tail -n 30 "$work/stderr.log"; exit 1; }
