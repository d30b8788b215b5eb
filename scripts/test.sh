#!/usr/bin/env bash
# Sets up, builds and runs every test suite: the C++ tests under sanitizers, the
# fuzz targets for a fixed number of runs, the page's type check, lint and tests,
# and the end-to-end tests of the real window.
#
# Steps that wait on nothing run side by side, within the machine's cores:
#   set-up, then
#   - the page's checks and tests (Node, mostly one core), beside the build;
#   - the plain build (the page and the programs), then
#   - the end-to-end tests of build/bin/qaderly, alone: their waits are made for
#     a machine that is not starved (beside the compilers some of them ran out,
#     on two cores and on eight); tests/e2e/run.js shares them out among workers
#     of their own (one per three cores), each with its own display and bus;
#   - the sanitizer trees and the fuzz targets.
# Each step's output is printed whole once it ends, and every step's time at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
logs="$(mktemp -d "${TMPDIR:-/tmp}/qaderly-steps-XXXXXX")"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$logs"' EXIT

times=()
status=0
record() {  # title start rc [end]
  local failed="" end="${4:-$SECONDS}"
  (($3 == 0)) || { failed="  FAILED"; status=1; }
  times+=("$(printf '%5d s  %-28s from %4d s%s' $((end - $2)) "$1" "$2" "$failed")")
  echo "-- $1: $((end - $2)) s$failed"
}
timed() {  # title command...: in the foreground; returns the command's status
  local start=$SECONDS rc=0
  echo "== $1"
  "${@:2}" || rc=$?
  record "$1" "$start" "$rc"
  return $rc
}
# A step in the background: its output goes to a log, printed when it is awaited.
declare -A step_pid=() step_start=()
start() {  # title command...
  step_start[$1]=$SECONDS
  # The step notes when it ended, so its time is its own, not the time until it was awaited.
  ( rc=0; "${@:2}" || rc=$?; echo "$SECONDS" >"$logs/$1.end"; exit $rc ) >"$logs/$1.log" 2>&1 &
  step_pid[$1]=$!
  pids+=($!)
}
await() {  # title
  local rc=0
  wait "${step_pid[$1]}" || rc=$?
  echo "== $1"
  cat "$logs/$1.log"
  record "$1" "${step_start[$1]}" "$rc" "$(cat "$logs/$1.end" 2>/dev/null || echo "$SECONDS")"
}

timed "set-up" scripts/setup.sh || exit 1
echo "== Include layers"
scripts/check-layers.sh || status=1
echo "== Include layers: the checker on planted trees"
tests/scripts/check_layers_test.sh || status=1

# Each step that runs tests has a time limit, so a hung test fails the run
# instead of holding it until CI's own limit (the end-to-end suite keeps its
# own, and CTest stops a hung C++ test).
page_steps() {
  (cd ui && timeout -k 10 600 npm run --silent check) || { echo "page checks (tsc --noEmit, ESLint) FAILED"; return 1; }
  (cd ui && timeout -k 10 900 npm test --silent) || { echo "page tests FAILED (or ran out of their 900 s)"; return 1; }
}
[[ -f ui/package.json ]] && start "page checks and tests" page_steps

# The plain build: the programs the end-to-end tests drive, and the benchmarks
# (built, not run, so they keep compiling). The C++ tests are built and run in
# the sanitizer trees instead.
plain_targets=(qx-commands)
[[ -f src/app/desktop/CMakeLists.txt ]] && plain_targets+=(qaderly qx-x11)
[[ -f bench/CMakeLists.txt ]] && plain_targets+=(benchmarks)
if ! timed "build" scripts/build.sh "${plain_targets[@]}"; then
  [[ -n "${step_pid["page checks and tests"]:-}" ]] && await "page checks and tests"
  printf '%s\n' "${times[@]}"
  exit 1
fi

instrumented_steps() {
  local rc=0
  local t=$SECONDS
  scripts/sanitizers.sh || rc=1
  echo "-- sanitizers: $((SECONDS - t)) s"
  t=$SECONDS
  echo "== Fuzz targets"
  scripts/fuzz.sh || rc=1
  echo "-- fuzz targets: $((SECONDS - t)) s"
  return $rc
}
[[ -n "${step_pid["page checks and tests"]:-}" ]] && await "page checks and tests"
[[ -x tests/e2e/run.sh ]] && { timed "end-to-end tests" tests/e2e/run.sh || true; }
timed "sanitizers and fuzz targets" instrumented_steps || true

echo "== Times"
printf '%s\n' "${times[@]}"
echo "$SECONDS s in all"
exit $status
