#!/usr/bin/env bash
# Builds the page and the programs into build/ (build/bin/qaderly, build/bin/qx-commands).
#   scripts/build.sh              everything, the C++ tests and the benchmarks included
#   scripts/build.sh TARGET...    only these targets (scripts/test.sh names the ones it needs)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=compiler-cache.sh
source scripts/compiler-cache.sh
if [[ -f ui/package.json ]]; then
  (cd ui && npm run --silent build)
fi
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQADERLY_WERROR=ON "${cache_launcher[@]}"
fi
targets=()
(($#)) && targets=(--target "$@")
cmake --build build --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
