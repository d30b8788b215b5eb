#!/usr/bin/env bash
# Builds the C++ tests and the command runner under sanitizers, each in a build
# folder of its own, and runs them:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer, leak checks on, every C++ test;
#   build-tsan  ThreadSanitizer, the tests of the dispatcher, the state, the vault and the
#               backup's archive writer.
# Only the project's own code is instrumented: the library at -O1, the tests at
# -O0, both with line tables (-g1: enough for the reports' stacks, a third less
# compile time); SQLCipher's archive is the one build/ made (scripts/build.sh
# first). These are the only runs of the C++ tests in scripts/test.sh: the plain
# build compiles the same library into the programs the end-to-end tests drive.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=compiler-cache.sh
source scripts/compiler-cache.sh
jobs="${QX_JOBS:-$(nproc)}"
prebuilt="$PWD/build/libsqlcipher.a"
[[ -f "$prebuilt" ]] || { echo "build/libsqlcipher.a is missing: run scripts/build.sh first" >&2; exit 1; }

configure() {  # folder sanitizers test-source-regex
  if [[ ! -f "$1/build.ninja" ]]; then
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DQADERLY_WERROR=ON -DQADERLY_DESKTOP=OFF -DQADERLY_BENCH=OFF \
      -DQADERLY_SANITIZE="$2" -DQADERLY_TEST_SOURCES="$3" -DQADERLY_SQLCIPHER_PREBUILT="$prebuilt" "${cache_launcher[@]}" >/dev/null
  fi
  cmake --build "$1" --parallel "$jobs" --target core_tests qx-commands
}

# A fresh build folder holds no test costs, so ctest starts its tests in the
# order they are listed, and the few long fault and size tests, started late,
# ended the run minutes after the rest. Their rough costs (seconds under ASan)
# let them start first; later runs in the folder use what ctest measured.
seed_test_costs() {  # folder
  local file="$1/Testing/Temporary/CTestCostData.txt"
  [[ -f "$file" ]] && return
  mkdir -p "$(dirname "$file")"
  cat >"$file" <<'COSTS'
RestoreFlow.ABackupOfMoreDocumentsThanASixteenBitCountRestoresWhole 1 216
DeletionFaults.EveryStepOfADeleteAllCanFailAndItAlwaysFinishesOrSaysHow 1 133
RestoreFaults.PrepareCommitAndReplayEndWholeEitherWay 1 130
VaultSetupFaults.CrashAtEveryStepLeavesTemporariesOrAFinishedVault 1 62
DeletionFaults.EveryStepOfAClientDeletionCanFailAndIsFinishedLater 1 56
ExportFaults.NothingPlaintextOutlivesAnInterruptedExport 1 55
VaultSetupFaults.EveryFailedStepLeavesAVaultTheUserCanGoOnWith 1 52
JournalFaults.RestoreCommitAndReplay 1 52
JournalFaults.DeleteAllReplay 1 42
DeletionCommit.AFailingStatementRollsEverythingBack 1 36
DeletionPreview.RefusesTargetsThatAreMissingActiveOrShared 1 32
---
COSTS
}

status=0
echo "== C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure build-asan "address,undefined" ""
seed_test_costs build-asan
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" || status=1

echo "== Dispatcher, state, vault and archive writer tests under ThreadSanitizer"
configure build-tsan "thread" "/tests/(dispatch/|state/|services/vault/|commands/app/|backup/archive_writer_test)"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" || status=1
exit $status
