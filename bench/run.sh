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

work="$(mktemp -d "${TMPDIR:-/tmp}/qaderly-bench-XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 15 display <&"$displayfd"
export DISPLAY=":$display" QX_BUILD_DIR="$build" QX_WORK_DIR="$work" QX_DIST="$root/ui/dist"
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 GDK_BACKEND=x11
unset WAYLAND_DISPLAY
dbus-run-session -- node "$here/startup.js" "${1:-7}" 2>"$work/stderr.log" || { tail -n 30 "$work/stderr.log"; exit 1; }
