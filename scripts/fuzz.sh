#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each from its seed corpus in tests/fuzz/corpus/ with a
# fixed seed and number of runs, so a run is the same every time. Called by
# scripts/test.sh; bench/fuzz.sh runs them for longer.
#   scripts/fuzz.sh            every target
#   scripts/fuzz.sh --build    only build them
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=compiler-cache.sh
source scripts/compiler-cache.sh
TARGETS=(strict_json security_file operation_journal delete_journal call_args log_sanitizer)
# Runs per target: about a minute of one core for all five on an idle machine.
declare -A RUNS=([strict_json]=50000 [security_file]=50000 [operation_journal]=6000 [delete_journal]=6000
                 [call_args]=50000 [log_sanitizer]=200000)

if [[ ! -f build-fuzz/build.ninja ]]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DQADERLY_FUZZ=ON "${cache_launcher[@]}" >/dev/null
fi
cmake --build build-fuzz --parallel "${QX_JOBS:-$(nproc)}"
[[ "${1:-}" == "--build" ]] && exit 0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
pids=()
for t in "${TARGETS[@]}"; do
  mkdir -p "$work/$t"
  # New inputs go to the scratch folder; the committed corpus is only read.
  dict=(); [[ -f "tests/fuzz/$t.dict" ]] && dict=("-dict=tests/fuzz/$t.dict")
  (build-fuzz/bin/fuzz_$t "${dict[@]}" -seed=1 -runs="${RUNS[$t]}" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 -artifact_prefix="$work/$t-" "$work/$t" "tests/fuzz/corpus/$t" >"$work/$t.log" 2>&1 &&
     echo "fuzz_$t: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$') runs, clean") ||
    { echo "fuzz_$t FAILED:"; tail -n 60 "$work/$t.log"; exit 1; } &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
