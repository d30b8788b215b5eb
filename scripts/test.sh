#!/usr/bin/env bash
# Sets up, builds and runs every test suite: the C++ tests (also under sanitizers),
# the fuzz targets for a fixed number of runs, the page's type check, lint and tests, and the
# end-to-end tests of the real window.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step's time is printed after it, and all of them at the end, so a slow
# run says where its minutes went.
times=()
timed() {  # title command...
  local start=$SECONDS rc=0
  "${@:2}" || rc=$?
  times+=("$(printf '%5d s  %s' $((SECONDS - start)) "$1")")
  echo "-- $1: $((SECONDS - start)) s"
  return $rc
}
timed "set-up" scripts/setup.sh
timed "build" scripts/build.sh
status=0
echo "== Include layers"
scripts/check-layers.sh || status=1
echo "== C++ tests"
timed "C++ tests" ctest --test-dir build --output-on-failure --parallel "$(nproc)" || status=1
timed "sanitizers" scripts/sanitizers.sh || status=1
echo "== Fuzz targets"
timed "fuzz targets" scripts/fuzz.sh || status=1
if [[ -f ui/package.json ]]; then
  echo "== Page checks (tsc --noEmit, ESLint)"
  timed "page checks" bash -c 'cd ui && npm run --silent check' || status=1
  echo "== Page tests"
  timed "page tests" bash -c 'cd ui && npm test --silent' || status=1
fi
if [[ -x tests/e2e/run.sh ]]; then
  echo "== End-to-end tests"
  timed "end-to-end tests" tests/e2e/run.sh || status=1
fi
echo "== Times"
printf '%s\n' "${times[@]}"
echo "$SECONDS s in all"
exit $status
