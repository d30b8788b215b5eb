#!/usr/bin/env bash
# Builds the page and the programs into build/ (build/bin/qaderly, build/bin/qx-commands).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -f ui/package.json ]]; then
  (cd ui && npm run --silent build)
fi
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQADERLY_WERROR=ON
fi
cmake --build build --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
