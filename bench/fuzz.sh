#!/usr/bin/env bash
# Runs every fuzz target for a long while, by hand (CI runs them briefly through
# scripts/fuzz.sh). Each starts from its committed seed corpus; what it finds new
# goes to a scratch folder, and any crash to build-fuzz/artifacts/.
#   bench/fuzz.sh [SECONDS [PARALLEL [TARGET...]]]    default: 600 seconds each, 3 at a time, all
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
parallel="${2:-3}"
TARGETS=(strict_json security_file call_args operation_journal delete_journal log_sanitizer)
(($# > 2)) && TARGETS=("${@:3}")
scripts/fuzz.sh --build
mkdir -p build-fuzz/artifacts build-fuzz/long
status=0
run() {
  local t="$1" log="build-fuzz/long/$1.log"
  mkdir -p "build-fuzz/long/$t"
  if build-fuzz/bin/fuzz_$t -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" \
       "build-fuzz/long/$t" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
    echo "fuzz_$t: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs in ${seconds} s, nothing found"
  else
    echo "fuzz_$t: FOUND something, see $log and build-fuzz/artifacts/"
    return 1
  fi
}
running=0
for t in "${TARGETS[@]}"; do
  run "$t" &
  running=$((running + 1))
  if ((running >= parallel)); then wait -n || status=1; running=$((running - 1)); fi
done
while ((running > 0)); do wait -n || status=1; running=$((running - 1)); done
exit $status
