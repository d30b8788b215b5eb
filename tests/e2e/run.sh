#!/usr/bin/env bash
# End-to-end tests of the real build/bin/qaderly under Xvfb, driven by
# WebKitWebDriver, each application instance in a temporary XDG_DATA_HOME.
# Prints "N passed, N failed" at the end; exit code 1 when anything failed.
# Screenshots of failures land in build/e2e-failures/.
#
#   tests/e2e/run.sh                   every file (*.test.js, one per area)
#   tests/e2e/run.sh gate settings     only these files
#   QX_E2E_ONLY='^the tray' tests/e2e/run.sh tray
#                                      only the tests whose names match
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${QADERLY_BUILD_DIR:-$root/build}"

for tool in Xvfb WebKitWebDriver dbus-run-session node; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (scripts/setup.sh installs it)"; echo "0 passed, 1 failed"; exit 1; }
done
[[ -x "$build/bin/qaderly" && -x "$build/bin/qx-x11" ]] || { echo "e2e: build/bin/qaderly is missing: run scripts/build.sh"; echo "0 passed, 1 failed"; exit 1; }
[[ -d "$here/node_modules/selenium-webdriver" && -d "$here/node_modules/axe-core" ]] || (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)

QX_PURPOSE=e2e
# shellcheck source=display.sh
source "$here/display.sh"

export QX_BUILD_DIR="$build" QX_WORK_DIR="$work" QX_FAILURE_DIR="$build/e2e-failures"
export LIBGL_ALWAYS_SOFTWARE=1
# run.js gives each of its workers a private session bus (the first one this
# display, the others displays of their own), so nothing of the developer's
# desktop (a tray, a running Qaderly) takes part; the suite starts its own tray
# host where it needs one. The buses, the portals and the web processes talk on
# stderr; keep that in a log and show it only when something failed.
# run.js stops itself at its time limit; `timeout` is the last resort should it not.
mkdir -p "$build/e2e"
status=0
limit="${QX_E2E_LIMIT_S:-1200}"
timeout --kill-after=20 $((limit + 60)) node "$here/run.js" "$@" 2>"$build/e2e/stderr.log" || status=$?
if ((status == 124 || status == 137)); then
  echo "not ok - the suite did not stop itself at its limit of $limit s"
  echo "0 passed, 1 failed"
fi
if ((status != 0)); then
  # The application's own lines (a page process that ended or stopped
  # answering) say more than the rest, wherever they are
  # in the log.
  if grep -q 'qaderly: ' "$build/e2e/stderr.log"; then
    echo "---- the application said (in $build/e2e/stderr.log)"
    grep -n 'qaderly: ' "$build/e2e/stderr.log" | tail -n 30
  fi
  echo "---- last lines of $build/e2e/stderr.log"
  tail -n 40 "$build/e2e/stderr.log"
fi
exit $status
