#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) into build-fuzz/ and runs them.
#
#   scripts/fuzz.sh --ci        every target for a fixed seed and run count (what CI runs; deterministic)
#   scripts/fuzz.sh [SECONDS]   every target for SECONDS each (default 600), printing its execution count
#
# The seed corpora in fuzz/corpus/ are copied to a scratch folder first, so the
# corpus a run grows never lands in the tree. A finding leaves its input in
# build-fuzz/findings/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=time
seconds=600
if [[ "${1:-}" == "--ci" ]]; then
  mode=ci
elif [[ -n "${1:-}" ]]; then
  seconds="$1"
fi
CI_RUNS=200000
CI_SEED=1

build=build-fuzz
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQADERLY_WERROR=ON \
    -DQADERLY_FUZZ=ON -DQADERLY_SANITIZE=address,undefined \
    -DQADERLY_DESKTOP=OFF -DQADERLY_TESTS=OFF -DQADERLY_BENCH=OFF >/dev/null
fi
targets=(log_sanitizer_fuzz)
cmake --build "$build" --target "${targets[@]}"

status=0
mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  scratch="$(mktemp -d)"
  cp -r "fuzz/corpus/$name/." "$scratch/"
  args=("$scratch" "-dict=fuzz/$name.dict" "-artifact_prefix=$build/findings/$name-" -print_final_stats=1)
  if [[ "$mode" == ci ]]; then
    args+=("-seed=$CI_SEED" "-runs=$CI_RUNS")
  else
    args+=("-max_total_time=$seconds")
  fi
  echo "== fuzz $name (${mode})"
  log="$build/$name.log"
  if "$build/bin/$target" "${args[@]}" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
  else
    status=1
    tail -n 30 "$log"
  fi
  rm -rf "$scratch"
done
exit $status
