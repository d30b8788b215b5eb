#!/usr/bin/env bash
# Feeds scripts/check-layers.sh small planted trees: a clean one that must pass,
# then one per rule, each the clean tree with one fault planted, that must fail
# with that rule's message and no other. Run by scripts/test.sh beside the
# checker; closes with "N passed, N failed".
set -uo pipefail
checker="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

put() {  # tree path line...: writes the lines to tree/path
  mkdir -p "$(dirname "$1/$2")"
  printf '%s\n' "${@:3}" >"$1/$2"
}

# The clean tree: a little of every layer, the includes that are fine (a header
# beside the file, ../, <angled> ones of ours and of the system, a generated
# header, the shared files of commands/, areas included from the folder's own
# shared files, all of src/ from tests/ and bench/), the seams' own calls, the
# calls ALLOWED names in tray_icon.cpp, and what only looks like a call. No
# other file here has an entry in ALLOWED (an entry whose file is there and
# calls nothing it names fails).
clean="$work/clean"
put "$clean" src/base/result.h '#pragma once'
put "$clean" src/base/file_system.h '#pragma once' '#include <filesystem>' '#include "base/result.h"'
put "$clean" src/base/file_system.cpp '#include "base/file_system.h"' '#include <fcntl.h>' \
  'int f(const char* p) { std::filesystem::create_directories(p); return ::open(p, O_RDONLY); }'
put "$clean" src/config/build_settings.h.in '#pragma once'
put "$clean" src/config/data_dir.h '#pragma once' '#include <base/result.h>' '#include "config/build_settings.h"'
put "$clean" src/db/database.h '#pragma once' '#include "../base/result.h"'
put "$clean" src/db/connection.cpp '#include "db/database.h"' '#include <sqlite3.h>' \
  'int open_db(const char* p, sqlite3** db) { return sqlite3_open(p, db); }' \
  'int again(const char* p) { return open_vault_database(p); }'
put "$clean" src/repositories/client_repository.h '#pragma once' '#include "db/database.h"'
put "$clean" src/services/summary_service.h '#pragma once' '#include "repositories/client_repository.h"'
put "$clean" src/services/summary_service.cpp '#include "summary_service.h"' '#include "services/vault/journal.h"' \
  '#include <vector>' \
  '// ::unlink(path) and fs::remove(path) in a comment, "std::ofstream out(path)" in a text:' \
  'const char* kText = "fs::remove(x) ::open(x)";' \
  'fs::path next(const fs::path& p) { return p.parent_path() / p.filename(); }' \
  'struct Sink { static int open(const fs::path& folder); bool open(); };' \
  'bool Sink::open() { return true; }' \
  'int use(Sink& s, Sink* t) { return s.open() && t->open() && Sink::open("x"); }'
put "$clean" src/services/session_database.cpp '#include "db/database.h"' \
  'auto c = db::open_vault_database(path, key);'
put "$clean" src/services/vault/journal.h '#pragma once' '#include "services/summary_service.h"'
put "$clean" src/commands/support.h '#pragma once' '#include <services/summary_service.h>'
put "$clean" src/commands/clients/client_records.h '#pragma once' '#include "commands/support.h"'
put "$clean" src/commands/clients/client_commands.cpp '#include "client_records.h"' \
  '#include "commands/clients/client_records.h"' '#include "../../db/database.h"'
put "$clean" src/commands/cases/case_commands.cpp '#include "commands/support.h"'
put "$clean" src/commands/registry.cpp '#include "commands/clients/client_records.h"'
put "$clean" src/shell/gtk/tray_icon.cpp '#include <fcntl.h>' \
  'void put(const char* tmp, const char* f) { ::open(tmp, O_WRONLY); ::rename(tmp, f); ::unlink(tmp); }'
put "$clean" tests/support/harness.h '#pragma once' '#include "commands/support.h"'
put "$clean" tests/db/database_test.cpp '#include <gtest/gtest.h>' '#include "support/harness.h"' \
  '#include "db/database.h"' '#include "../../src/commands/clients/client_records.h"' \
  'void t() { std::ofstream out("x"); }'
put "$clean" bench/office.h '#pragma once' '#include "services/summary_service.h"'
put "$clean" bench/records_bench.cpp '#include "bench/office.h"' '#include "office.h"' '#include <commands/support.h>'

# case NAME EXPECTED COUNT: the checker on the tree in $tree must fail with
# COUNT lines (the planted faults), each holding EXPECTED; an empty EXPECTED
# means it must pass.
case_of() {
  local name=$1 expected=$2 count=$3 out rc=0 lines wrong
  out=$("$checker" "$tree" 2>&1) || rc=$?
  if [[ -z "$expected" ]]; then
    if ((rc == 0)); then ok "$name"; else ko "$name" "passes" "$out"; fi
    return
  fi
  lines=$(printf '%s\n' "$out" | grep -c .)
  wrong=$(printf '%s\n' "$out" | grep -vcF -- "$expected")
  if ((rc == 1 && lines == count && wrong == 0)); then
    ok "$name"
  else
    ko "$name" "status 1 and $count line(s) of \"$expected\" (status $rc)" "$out"
  fi
}
ok() { echo "ok - $1"; passed=$((passed + 1)); }
ko() {
  echo "FAILED - $1: expected $2, got:"
  printf '%s\n' "$3" | sed 's/^/    /'
  failed=$((failed + 1))
}
# plant NAME: a fresh copy of the clean tree in $tree, to plant one fault in.
plant() {
  tree="$work/$1"
  cp -R "$clean" "$tree"
}

tree=$clean
case_of "the clean tree passes" "" 0

plant relative-include
put "$tree" src/db/cache.cpp '#include "db/database.h"' '#include "../services/summary_service.h"'
case_of "rule 1: a ../ include of a higher layer" \
  "src/db/cache.cpp:2: db (layer 1) must not include src/services/summary_service.h (layer 3)" 1

plant angle-include
put "$tree" src/db/cache.cpp '#include <vector>' '#include <services/summary_service.h>'
case_of "rule 1: an <angled> include of a higher layer" \
  "src/db/cache.cpp:2: db (layer 1) must not include src/services/summary_service.h (layer 3)" 1

plant command-areas
put "$tree" src/commands/cases/case_commands.cpp '#include "commands/support.h"' \
  '#include "commands/clients/client_records.h"'
case_of "rule 2: a command area includes another area" \
  "area commands/cases must not include another area's src/commands/clients/client_records.h" 1

plant service-areas
put "$tree" src/services/mail/outbox.cpp '#include "services/summary_service.h"' '#include "../vault/journal.h"'
case_of "rule 2: a services sub-folder includes another" \
  "area services/mail must not include another area's src/services/vault/journal.h" 1

plant tests-include-bench
put "$tree" tests/db/office_test.cpp '#include "../../bench/office.h"'
case_of "rule 3: a test includes bench/" "tests/ and bench/ must not include each other (bench/office.h)" 1

plant bench-includes-tests
put "$tree" bench/harness_bench.cpp '#include "../tests/support/harness.h"'
case_of "rule 3: a benchmark includes tests/" \
  "tests/ and bench/ must not include each other (tests/support/harness.h)" 1

plant test-includes-source
put "$tree" tests/db/whole_test.cpp '#include "db/connection.cpp"'
put "$tree" bench/whole_bench.cpp '#include "../src/db/connection.cpp"'
case_of "rule 3: a test or benchmark includes a .cpp" "must not include a source file (src/db/connection.cpp)" 2

plant file-system-calls
put "$tree" src/services/cleanup.cpp '#include "services/summary_service.h"' \
  'void a(const fs::path& p) { std::filesystem::remove_all(p); }' \
  'bool b(const fs::path& p) { return fs::exists(p); }' \
  'int c(const char* p) { return ::open(p, 0); }' \
  'FILE* d(const char* p) { return fopen(p, "r"); }' \
  'void e(const char* p) { if (unlink(p) != 0) mkdir(p, 0700); }' \
  'void f(const char* p) { std::ofstream out(p); }'
case_of "rule 4: file-system calls outside files::" "outside the seam files:: (src/base/file_system.h)" 7

plant database-openings
put "$tree" src/services/report.cpp '#include "db/database.h"' \
  'auto conn = db::open_vault_database(path, key);'
put "$tree" src/repositories/raw.cpp '#include <sqlite3.h>' 'int r = sqlite3_open_v2(p, &db, 0, nullptr);'
case_of "rule 4: database openings outside db/ and the session's database" \
  "outside src/db/ and services/session_database" 2

plant stale-allowance
put "$tree" src/shell/gtk/tray_icon.cpp '#include <fcntl.h>' \
  'void put(const char* tmp, const char* f) { ::open(tmp, O_WRONLY); ::unlink(tmp); }'
case_of "rule 4: an ALLOWED entry that matches nothing any more" \
  "src/shell/gtk/tray_icon.cpp: ALLOWED lists ::rename, which it no longer calls" 1

plant upward-include
put "$tree" src/repositories/case_repository.h '#pragma once' '#include "services/summary_service.h"'
case_of "an include of a higher layer" \
  "src/repositories/case_repository.h:2: repositories (layer 2) must not include src/services/summary_service.h (layer 3)" 1

plant sibling-include
put "$tree" src/db/paths.cpp '#include "config/data_dir.h"'
case_of "an include of a sibling on the same layer" \
  "src/db/paths.cpp:1: db must not include src/config/data_dir.h of config, a sibling on its layer 1" 1

plant folder-without-layer
put "$tree" src/widgets/button.h '#pragma once'
case_of "a folder with no layer" "src/widgets/button.h: folder has no layer in scripts/check-layers.sh" 1

echo "$passed passed, $failed failed"
((failed == 0))
