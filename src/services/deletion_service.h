// Permanent deletion in two phases. The preview plans the deletion of one
// archived client, one archived case or the whole office, counts what would go
// and remembers a SHA-256 fingerprint of every business row under a one-time
// token; the commit plans again and deletes only when nothing changed since.
// Rows go in one transaction; the stored files of deleted documents go
// afterwards through the outbox table `pending_file_deletions`, whose row is
// removed only once its file is gone, so an interruption never leaves a file
// that no row accounts for. A delete-all instead empties the database and
// removes every vault file under the delete-all journal.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/app.h"
#include "base/result.h"
#include "db/connection.h"
#include "state/app_state.h"

namespace tavrilo {

namespace fs = std::filesystem;

enum class DeletionKind { Client, Case, All };

struct DeletionTarget {
  DeletionKind kind = DeletionKind::All;
  std::string id;  // empty for All
  bool operator==(const DeletionTarget& o) const { return kind == o.kind && (kind == DeletionKind::All || id == o.id); }
};

struct DeletionInput {
  DeletionTarget target;
  std::string token;
  bool backup_first = false;
};

using DeletionCounts = std::map<std::string, std::int64_t>;  // ordered by table name, byte-wise

struct DeletionPreview {
  std::string token;
  DeletionCounts counts;
  std::uint64_t managed_files = 0;
  std::uint64_t vault_files = 0;
};

struct DeletionCommitResult {
  std::uint64_t failed_managed_files = 0;
  std::uint64_t failed_vault_entries = 0;
  bool reset_complete = false;
  bool backup_created = false;
};

using Fingerprint = std::array<unsigned char, 32>;

// The one remembered preview, kept in AppState::pending_deletion.
struct StoredDeletion : PendingDeletion {
  DeletionTarget target;
  std::string token;
  Fingerprint fingerprint{};
  std::uint64_t generation = 0;
};

struct DeletionPlan {
  std::vector<std::string> managed_paths;  // distinct stored file names of the swept documents, ascending
  Fingerprint fingerprint{};
  DeletionCounts counts;
  std::uint64_t managed_files = 0;
  std::uint64_t vault_files = 0;
};

// The business tables a deletion sweeps, children first (the order of deletion),
// and the further tables only a delete-all counts and empties.
struct ScopeTable {
  std::string_view table;
  std::string_view condition;
};
extern const std::array<ScopeTable, 13> kDeletionScope;
extern const std::array<std::string_view, 8> kResetTables;

// Column 0 of the first row as an integer / of every row as text; a statement
// with parameters, a missing row or a value of another type is "OPERATION_FAILED".
Result<std::int64_t> query_count(db::Connection& conn, std::string_view sql);
Result<std::vector<std::string>> query_text_column(db::Connection& conn, std::string_view sql);

// "CLIENT_NOT_FOUND" / "CASE_NOT_FOUND", or "DELETION_NOT_ARCHIVED" while active.
Status ensure_target_archived(db::Connection& conn, std::string_view table, const std::string& id);

// Plans on `conn`, leaving the filled marker tables (temp.delete_clients,
// temp.delete_cases, temp.delete_poas; empty for a delete-all, whose conditions
// are all "1") there for apply_deletion_plan. Never changes the database file.
Result<DeletionPlan> build_deletion_plan(db::Connection& conn, const fs::path& data_dir, const DeletionTarget& target);

// "DELETION_PREVIEW_EXPIRED" unless generation, token, target and fingerprint all match.
Status preview_matches(const StoredDeletion& stored, const DeletionInput& input, std::uint64_t generation,
                       const Fingerprint& fingerprint);

// Deletes the planned rows in one transaction: the swept rows (recording their
// documents' files in the outbox) and the rebuilt search index for a client or
// case, every row of every business and reset table for all. All or nothing.
Status apply_deletion_plan(db::Connection& conn, const DeletionTarget& target);

// Settles recorded files: a file still named by a document stays (counted); any
// other is unlinked (a missing one is fine) and only then its outbox row is
// deleted. Each failure is counted, never stops the run. Row deletions are
// committed in batches, so a large deletion does not pay one sync per file.
std::uint64_t process_pending_file_deletions(db::Connection& conn, const fs::path& data_dir,
                                             std::vector<std::string> paths);
Result<std::uint64_t> process_all_pending_file_deletions(db::Connection& conn, const fs::path& data_dir);

// Finishes an interrupted delete-all (locked or not), else runs the whole outbox.
Result<DeletionCommitResult> startup_recovery(const App& app);

// The preview's work: the plan, a new token, the stored preview.
Result<DeletionPreview> preview_deletion(const App& app, const DeletionTarget& target);

// Makes the safety backup (and its copy, for a delete-all) once the preview
// has matched; the command supplies it, as backups stand above this layer.
using SafetyBackup = std::function<Status(const fs::path& data_dir)>;

// The commit's work, under the operation gate held by the caller.
Result<DeletionCommitResult> execute_deletion(const App& app, const DeletionInput& input,
                                              const SafetyBackup& safety_backup);

}  // namespace tavrilo
