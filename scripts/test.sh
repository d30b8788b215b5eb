#!/usr/bin/env bash
# Sets up, builds and runs every test suite: the C++ tests (also under sanitizers),
# the fuzz targets for a fixed number of runs, the page's type check, lint and tests, and the
# end-to-end tests of the real window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
status=0
echo "== Include layers"
scripts/check-layers.sh || status=1
echo "== C++ tests"
ctest --test-dir build --output-on-failure --parallel "$(nproc)" || status=1
scripts/sanitizers.sh || status=1
echo "== Fuzz targets"
scripts/fuzz.sh || status=1
if [[ -f ui/package.json ]]; then
  echo "== Page checks (tsc --noEmit, ESLint)"
  (cd ui && npm run --silent check) || status=1
  echo "== Page tests"
  (cd ui && npm test --silent) || status=1
fi
if [[ -x tests/e2e/run.sh ]]; then
  echo "== End-to-end tests"
  tests/e2e/run.sh || status=1
fi
exit $status
